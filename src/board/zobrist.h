// Zobrist keys: 781 random 64-bit keys whose XOR identifies a position. Book files store
// these keys, so they are reproduced bit for bit: MT19937 seeded with init_by_array on
// {0x654, 0x543, 0x432, 0x321}, drawn in a fixed order. The keys are computed once, while the
// program is compiled, into one read-only table the whole process shares: a board holds no
// keys of its own and is copied like any value.
#pragma once

#include <cstdint>

// The reference Mersenne Twister (624-word state, init_by_array seeding, genrand_int32).
class MersenneTwister {
  public:
    constexpr void initByArray(const uint32_t* key, int length);
    constexpr uint32_t next();

  private:
    constexpr void initGenrand(uint32_t seed);
    uint32_t state_[624] = {};
    int index_ = 625;
};

struct ZobristKeys {
    uint64_t pieceKeys[768] = {}; // entry ((type - 1) * 2 + colour) * 64 + square
    uint64_t epKeys[8] = {};      // by en-passant file a..h
    uint64_t sideKey = 0;         // XORed in when black is to move
    uint64_t castleKeys[4] = {};  // WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide

    constexpr uint64_t piece(int type, int colour, int square) const {
        return pieceKeys[((type - 1) * 2 + colour) * 64 + square];
    }
};

// The key set drawn in the fixed order: the table below, and at run time for the tests that
// check the compiled table against the drawing.
constexpr ZobristKeys drawZobristKeys();

// "%08x%08x": 16 lower-case hex digits, high half first.
void keyToHex(uint64_t key, char out[17]);

// ---- Definitions (constexpr, so here) ---------------------------------------------------------

namespace zobristdetail {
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

constexpr uint64_t drawKey(MersenneTwister& twister) {
    const uint64_t high = twister.next();
    const uint64_t low = twister.next();
    return high << 32 | low;
}
} // namespace zobristdetail

constexpr void MersenneTwister::initGenrand(uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < zobristdetail::MT_N; ++i)
        state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + uint32_t(i);
    index_ = zobristdetail::MT_N;
}

constexpr void MersenneTwister::initByArray(const uint32_t* key, int length) {
    constexpr int n = zobristdetail::MT_N;
    initGenrand(19650218u);
    int i = 1;
    int j = 0;
    for (int k = n > length ? n : length; k > 0; --k) {
        state_[i] = (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1664525u)) + key[j] +
                    uint32_t(j);
        ++i;
        ++j;
        if (i >= n) {
            state_[0] = state_[n - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (int k = n - 1; k > 0; --k) {
        state_[i] =
            (state_[i] ^ ((state_[i - 1] ^ (state_[i - 1] >> 30)) * 1566083941u)) - uint32_t(i);
        ++i;
        if (i >= n) {
            state_[0] = state_[n - 1];
            i = 1;
        }
    }
    state_[0] = 0x80000000u; // the most significant bit assures a non-zero initial state
}

constexpr uint32_t MersenneTwister::next() {
    using namespace zobristdetail;
    constexpr uint32_t mag01[2] = {0u, MATRIX_A};
    if (index_ >= MT_N) {
        if (index_ == MT_N + 1) initGenrand(5489u); // never seeded: the reference default
        int kk = 0;
        for (; kk < MT_N - MT_M; ++kk) {
            const uint32_t y = (state_[kk] & UPPER_MASK) | (state_[kk + 1] & LOWER_MASK);
            state_[kk] = state_[kk + MT_M] ^ (y >> 1) ^ mag01[y & 1];
        }
        for (; kk < MT_N - 1; ++kk) {
            const uint32_t y = (state_[kk] & UPPER_MASK) | (state_[kk + 1] & LOWER_MASK);
            state_[kk] = state_[kk + (MT_M - MT_N)] ^ (y >> 1) ^ mag01[y & 1];
        }
        const uint32_t y = (state_[MT_N - 1] & UPPER_MASK) | (state_[0] & LOWER_MASK);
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

constexpr ZobristKeys drawZobristKeys() {
    using namespace zobristdetail;
    MersenneTwister twister;
    constexpr uint32_t seed[4] = {0x654, 0x543, 0x432, 0x321};
    twister.initByArray(seed, 4);

    uint64_t keys[KEY_COUNT] = {};
    for (uint64_t& key : keys) key = drawKey(twister);
    keys[544] = drawKey(twister);
    keys[465] = drawKey(twister);

    // Drawn colour by colour (black first), type by type, square by square; stored type by
    // type with the two colours side by side.
    ZobristKeys set;
    for (int n = 0; n < PIECE_KEY_COUNT; ++n) {
        const int colour = n / 384;
        const int typeIndex = (n % 384) / 64;
        const int square = n % 64;
        set.pieceKeys[(typeIndex * 2 + colour) * 64 + square] = keys[n];
    }
    for (int file = 0; file < 8; ++file) set.epKeys[file] = keys[FIRST_EP_KEY + file];
    for (int right = 0; right < 4; ++right) set.castleKeys[right] = keys[FIRST_CASTLE_KEY + right];
    set.sideKey = keys[SIDE_KEY];
    return set;
}

// The keys of every board in the process.
inline constexpr ZobristKeys zobristKeys = drawZobristKeys();
