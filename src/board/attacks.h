// Attack tables and rotated-bitboard geometry. Every attack question the engine asks is a
// handful of shifts, masks and table reads: for each line through a square (rank, file and
// the two diagonals) one of four occupancy bitboards holds the line's squares as consecutive
// bits, so one shift and a 6-bit mask give the inner squares' occupancy, and a table built
// once gives the attack set for that square and pattern.
#pragma once

#include "board/types.h"

// ---- Bit operations -------------------------------------------------------------------

inline int lowestBit(Bitboard b) {
    return __builtin_ctzll(b);
}
inline int highestBit(Bitboard b) {
    return 63 - __builtin_clzll(b);
}
inline int popLowestBit(Bitboard& b) {
    int s = lowestBit(b);
    b &= b - 1;
    return s;
}
inline int popCount(Bitboard b) {
#if defined(__POPCNT__)
    return __builtin_popcountll(b);
#else
    // Without the instruction the builtin becomes a library call; this is quicker.
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return int((b * 0x0101010101010101ull) >> 56);
#endif
}

// ---- Square maps of the rotated occupancies (constant data) ----------------------------

namespace geometry {
// Start bit and window shift of the 15 diagonals on which rank + file = d.
constexpr int diagonalStart[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};
constexpr int diagonalShift[15] = {1, 2, 4, 7, 11, 16, 22, 29, 36, 42, 47, 51, 54, 56, 57};

constexpr int rot90Of(int s) {
    return 8 * (7 - fileOf(s)) + rankOf(s);
}
constexpr int rot45LOf(int s) {
    int d = rankOf(s) + fileOf(s);
    return diagonalStart[d] + fileOf(s) - (d > 7 ? d - 7 : 0);
}
constexpr int rot45ROf(int s) {
    return rot45LOf(s ^ 56);
}

template <int (*F)(int)>
struct SquareTable {
    uint8_t v[64] = {};
    constexpr SquareTable() {
        for (int s = 0; s < 64; ++s) v[s] = uint8_t(F(s));
    }
};
// The bit a square occupies in a rotated occupancy, for placing and lifting pieces.
template <int (*F)(int)>
struct SquareBitTable {
    Bitboard v[64] = {};
    constexpr SquareBitTable() {
        for (int s = 0; s < 64; ++s) v[s] = Bitboard(1) << F(s);
    }
};
constexpr int rankShiftOf(int s) {
    return 8 * rankOf(s) + 1;
}
constexpr int fileShiftOf(int s) {
    return 8 * (7 - fileOf(s)) + 1;
}
constexpr int diag45LShiftOf(int s) {
    return diagonalShift[rankOf(s) + fileOf(s)];
}
constexpr int diag45RShiftOf(int s) {
    return diag45LShiftOf(s ^ 56);
}
} // namespace geometry

constexpr geometry::SquareTable<geometry::rot90Of> rot90{};
constexpr geometry::SquareTable<geometry::rot45LOf> rot45L{};
constexpr geometry::SquareTable<geometry::rot45ROf> rot45R{};
constexpr geometry::SquareBitTable<geometry::rot90Of> rot90Bit{};
constexpr geometry::SquareBitTable<geometry::rot45LOf> rot45LBit{};
constexpr geometry::SquareBitTable<geometry::rot45ROf> rot45RBit{};
constexpr geometry::SquareTable<geometry::rankShiftOf> rankShift{};
constexpr geometry::SquareTable<geometry::fileShiftOf> fileShift{};
constexpr geometry::SquareTable<geometry::diag45LShiftOf> diag45LShift{};
constexpr geometry::SquareTable<geometry::diag45RShiftOf> diag45RShift{};

namespace geometry {
// Every square a rook (Straight) or a bishop reaches from s on an empty board.
template <bool Straight>
struct LineTable {
    Bitboard v[64] = {};
    constexpr LineTable() {
        for (int s = 0; s < 64; ++s)
            for (int t = 0; t < 64; ++t) {
                const int files = fileOf(t) - fileOf(s), ranks = rankOf(t) - rankOf(s);
                const bool onLine = Straight ? (files == 0) != (ranks == 0)
                                             : files != 0 && (files == ranks || files == -ranks);
                if (onLine) v[s] |= Bitboard(1) << t;
            }
    }
};
} // namespace geometry

// Where a slider could attack a square from at all: a piece off these lines never does, and
// asking for its attacks is then saved.
constexpr geometry::LineTable<true> straightLines{};
constexpr geometry::LineTable<false> diagonalLines{};

// ---- Tables built by buildAttackTables() ----------------------------------------------

extern Bitboard bitMask[64];
extern Bitboard clearMask[64];

extern Bitboard rankAttacks[64][64];
extern Bitboard fileAttacks[64][64];
extern Bitboard diag45RAttacks[64][64]; // a1-h8 direction
extern Bitboard diag45LAttacks[64][64]; // a8-h1 direction

extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard pawnAttacks[2][64]; // [colour][square]

// direction[a][b]: 0 none, 1 N, 2 NE, 3 E, 4 SE, 5 S, 6 SW, 7 W, 8 NW.
enum Direction : uint8_t {
    DirNone,
    DirNorth,
    DirNorthEast,
    DirEast,
    DirSouthEast,
    DirSouth,
    DirSouthWest,
    DirWest,
    DirNorthWest,
};
extern uint8_t direction[64][64];
extern Bitboard rays[9][64]; // [direction code][square]; rays[0] is empty

extern Bitboard fileMask[8];
extern Bitboard rankMask[8];
extern Bitboard adjacentFiles[8];
// Squares that must be empty for castling: [0] b1 c1 d1, [1] f1 g1, [2] b8 c8 d8, [3] f8 g8.
extern Bitboard castlePath[4];

// Fills every table above; called by each ChessBoard constructor (refilling writes the same
// values).
void buildAttackTables();

// ---- Sliding lookups, one shift, one mask, one table read each ------------------------

inline Bitboard rankAttackSet(int s, Bitboard all) {
    return rankAttacks[s][(all >> rankShift.v[s]) & 63];
}
inline Bitboard fileAttackSet(int s, Bitboard occ90R) {
    return fileAttacks[s][(occ90R >> fileShift.v[s]) & 63];
}
inline Bitboard diag45RAttackSet(int s, Bitboard occ45R) {
    return diag45RAttacks[s][(occ45R >> diag45RShift.v[s]) & 63];
}
inline Bitboard diag45LAttackSet(int s, Bitboard occ45L) {
    return diag45LAttacks[s][(occ45L >> diag45LShift.v[s]) & 63];
}

// The four occupancies together, as the board keeps them or as the exchange evaluation
// thins them out while pieces leave the target square.
struct Occupancy {
    Bitboard all;
    Bitboard r90;
    Bitboard r45R;
    Bitboard r45L;

    void toggle(int s) {
        all ^= Bitboard(1) << s;
        r90 ^= rot90Bit.v[s];
        r45R ^= rot45RBit.v[s];
        r45L ^= rot45LBit.v[s];
    }
    Bitboard rookAttacks(int s) const { return rankAttackSet(s, all) | fileAttackSet(s, r90); }
    Bitboard bishopAttacks(int s) const {
        return diag45RAttackSet(s, r45R) | diag45LAttackSet(s, r45L);
    }
    Bitboard queenAttacks(int s) const { return rookAttacks(s) | bishopAttacks(s); }
};
