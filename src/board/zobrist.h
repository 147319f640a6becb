// Zobrist keys: 781 random 64-bit keys whose XOR identifies a position. Book files store
// these keys, so they are reproduced bit for bit: MT19937 seeded with init_by_array on
// {0x654, 0x543, 0x432, 0x321}, drawn in a fixed order.
#pragma once

#include <cstdint>
#include <memory>

struct ZobristKeys {
    // Entry ((type - 1) * 2 + colour) * 64 + square; null until generateKeys().
    std::unique_ptr<uint64_t[]> pieceKeys;
    uint64_t epKeys[8] = {};     // by en-passant file a..h
    uint64_t sideKey = 0;        // XORed in when black is to move
    uint64_t castleKeys[4] = {}; // WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide

    // Fills the key set; does nothing and succeeds when it is already filled; false when the
    // piece array cannot be allocated.
    bool generateKeys();
    void release() { pieceKeys.reset(); }

    uint64_t piece(int type, int colour, int square) const {
        return pieceKeys[((type - 1) * 2 + colour) * 64 + square];
    }
};

// The reference Mersenne Twister (624-word state, init_by_array seeding, genrand_int32).
class MersenneTwister {
  public:
    void initByArray(const uint32_t* key, int length);
    uint32_t next();

  private:
    void initGenrand(uint32_t seed);
    uint32_t state_[624] = {};
    int index_ = 625;
};

// "%08x%08x": 16 lower-case hex digits, high half first.
void keyToHex(uint64_t key, char out[17]);
