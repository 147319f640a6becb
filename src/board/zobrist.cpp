// Zobrist key generation. The draw order, the two redraws and the mapping of draws to pieces,
// squares and flags are fixed: opening books store these keys, so they must come out the same
// bit for bit.
#include "board/zobrist.h"

#include <cstdio>
#include <new>

namespace {
constexpr int MT_N = 624;
constexpr int MT_M = 397;
constexpr uint32_t MATRIX_A = 0x9908b0dfu;
constexpr uint32_t UPPER_MASK = 0x80000000u;
constexpr uint32_t LOWER_MASK = 0x7fffffffu;

constexpr int PIECE_KEY_COUNT = 768;
constexpr int KEY_COUNT = 781; // pieces, 8 en-passant files, 4 castling rights, the side
constexpr int FIRST_EP_KEY = 768;
constexpr int FIRST_CASTLE_KEY = 776;
constexpr int SIDE_KEY = 780;

uint64_t drawKey(MersenneTwister& twister) {
    uint64_t high = twister.next();
    uint64_t low = twister.next();
    return high << 32 | low;
}
} // namespace

void MersenneTwister::initGenrand(uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < MT_N; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + uint32_t(i);
    index_ = MT_N;
}

void MersenneTwister::initByArray(const uint32_t* key, int length) {
    initGenrand(19650218u);
    int i = 1;
    int j = 0;
    for (int k = MT_N > length ? MT_N : length; k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + key[j] +
                    uint32_t(j);
        ++i;
        ++j;
        if (i >= MT_N) {
            state_[0] = state_[MT_N - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (int k = MT_N - 1; k > 0; --k) {
        state_[i] =
            (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
        ++i;
        if (i >= MT_N) {
            state_[0] = state_[MT_N - 1];
            i = 1;
        }
    }
    state_[0] = 0x80000000u; // the most significant bit assures a non-zero initial state
}

uint32_t MersenneTwister::next() {
    static constexpr uint32_t mag01[2] = {0u, MATRIX_A};
    if (index_ >= MT_N) {
        if (index_ == MT_N + 1) initGenrand(5489u); // never seeded: the reference default
        int kk = 0;
        for (; kk < MT_N - MT_M; ++kk) {
            uint32_t y = (state_[kk] & UPPER_MASK) | (state_[kk + 1] & LOWER_MASK);
            state_[kk] = state_[kk + MT_M] ^ (y >> 1) ^ mag01[y & 1];
        }
        for (; kk < MT_N - 1; ++kk) {
            uint32_t y = (state_[kk] & UPPER_MASK) | (state_[kk + 1] & LOWER_MASK);
            state_[kk] = state_[kk + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        uint32_t y = (state_[MT_N - 1] & UPPER_MASK) | (state_[0] & LOWER_MASK);
        state_[MT_N - 1] = state_[MT_M - 1] ^ (y >> 1) ^ mag01[y & 1];
        index_ = 0;
    }
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

bool ZobristKeys::generateKeys() {
    if (pieceKeys) return true;
    pieceKeys.reset(new (std::nothrow) uint64_t[PIECE_KEY_COUNT]);
    if (!pieceKeys) return false;

    MersenneTwister twister;
    static constexpr uint32_t seed[4] = {0x654, 0x543, 0x432, 0x321};
    twister.initByArray(seed, 4);

    uint64_t keys[KEY_COUNT];
    for (uint64_t& key : keys) key = drawKey(twister);
    keys[544] = drawKey(twister);
    keys[465] = drawKey(twister);

    // Drawn colour by colour (black first), type by type, square by square; stored type by
    // type with the two colours side by side.
    for (int n = 0; n < PIECE_KEY_COUNT; ++n) {
        int colour = n / 384;
        int typeIndex = (n % 384) / 64;
        int square = n % 64;
        pieceKeys[(typeIndex * 2 + colour) * 64 + square] = keys[n];
    }
    for (int file = 0; file < 8; ++file) epKeys[file] = keys[FIRST_EP_KEY + file];
    for (int right = 0; right < 4; ++right) castleKeys[right] = keys[FIRST_CASTLE_KEY + right];
    sideKey = keys[SIDE_KEY];
    return true;
}

void keyToHex(uint64_t key, char out[17]) {
    std::snprintf(out, 17, "%08x%08x", unsigned(key >> 32), unsigned(key & 0xffffffffu));
}
