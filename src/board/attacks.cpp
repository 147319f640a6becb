// Building the attack and geometry tables. This is the only place where the engine walks
// along rays square by square; everything at run time is a table lookup.
#include "board/attacks.h"

#include <initializer_list>

Bitboard bitMask[64];
Bitboard clearMask[64];

Bitboard rankAttacks[64][64];
Bitboard fileAttacks[64][64];
Bitboard diag45RAttacks[64][64];
Bitboard diag45LAttacks[64][64];

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard pawnAttacks[2][64];

uint8_t direction[64][64];
Bitboard rays[9][64];

Bitboard fileMask[8];
Bitboard rankMask[8];
Bitboard adjacentFiles[8];
Bitboard castlePath[4];

namespace {

// File and rank steps of the eight directions, indexed by direction code (0 is no step).
constexpr int fileStep[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};
constexpr int rankStep[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};

bool onBoard(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

Bitboard squareBit(int file, int rank) {
    return Bitboard(1) << squareOf(file, rank);
}

// One line through a square: its two directions, the square map of its rotated occupancy and
// the window shift of that occupancy.
struct Line {
    int forward;
    int backward;
    const uint8_t* map; // null for the identity map of the plain occupancy
    const uint8_t* shift;
};

// Square t counts as occupied in pattern p when its bit in the rotated occupancy falls into
// the 6-bit window of the attacking square and that bit of the pattern is set. Squares of
// other lines that share the window never lie on the walk, so they are never asked about.
bool occupiedInPattern(const Line& line, int from, int t, int pattern) {
    int bit = (line.map ? line.map[t] : t) - line.shift[from];
    return bit >= 0 && bit <= 5 && (pattern >> bit & 1);
}

Bitboard slidingAttacks(const Line& line, int from, int pattern) {
    Bitboard attacks = 0;
    for (int dir : {line.forward, line.backward}) {
        int file = fileOf(from) + fileStep[dir];
        int rank = rankOf(from) + rankStep[dir];
        while (onBoard(file, rank)) {
            int t = squareOf(file, rank);
            attacks |= bitMask[t];
            if (occupiedInPattern(line, from, t, pattern)) break;
            file += fileStep[dir];
            rank += rankStep[dir];
        }
    }
    return attacks;
}

Bitboard stepAttacks(int from, const int (*steps)[2], int count) {
    Bitboard attacks = 0;
    for (int i = 0; i < count; ++i) {
        int file = fileOf(from) + steps[i][0];
        int rank = rankOf(from) + steps[i][1];
        if (onBoard(file, rank)) attacks |= squareBit(file, rank);
    }
    return attacks;
}

constexpr int knightSteps[8][2] = {{-2, 1}, {2, 1},   {-1, 2}, {1, 2},
                                   {2, -1}, {-2, -1}, {1, -2}, {-1, -2}};
constexpr int kingSteps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                 {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

Bitboard pawnAttackSet(int colour, int from) {
    int forward = colour == WHITE ? 1 : -1;
    int rank = rankOf(from) + forward;
    Bitboard attacks = 0;
    if (rank < 0 || rank > 7) return 0;
    if (fileOf(from) > 0) attacks |= squareBit(fileOf(from) - 1, rank);
    if (fileOf(from) < 7) attacks |= squareBit(fileOf(from) + 1, rank);
    return attacks;
}

int directionBetween(int a, int b) {
    int dr = rankOf(b) - rankOf(a);
    int df = fileOf(b) - fileOf(a);
    if (a == b) return DirNone;
    if (df == 0) return dr > 0 ? DirNorth : DirSouth;
    if (dr == 0) return df > 0 ? DirEast : DirWest;
    if (dr == df) return dr > 0 ? DirNorthEast : DirSouthWest;
    if (dr == -df) return dr > 0 ? DirNorthWest : DirSouthEast;
    return DirNone;
}

Bitboard rayFrom(int from, int dir) {
    Bitboard ray = 0;
    int file = fileOf(from) + fileStep[dir];
    int rank = rankOf(from) + rankStep[dir];
    while (onBoard(file, rank)) {
        ray |= squareBit(file, rank);
        file += fileStep[dir];
        rank += rankStep[dir];
    }
    return ray;
}

} // namespace

void buildAttackTables() {
    for (int s = 0; s < 64; ++s) bitMask[s] = Bitboard(1) << s;

    castlePath[0] = bitMask[B1] | bitMask[C1] | bitMask[D1];
    castlePath[1] = bitMask[F1] | bitMask[G1];
    castlePath[2] = bitMask[B8] | bitMask[C8] | bitMask[D8];
    castlePath[3] = bitMask[F8] | bitMask[G8];
    for (int i = 0; i < 8; ++i) {
        fileMask[i] = 0;
        rankMask[i] = 0;
        for (int j = 0; j < 8; ++j) {
            fileMask[i] |= squareBit(i, j);
            rankMask[i] |= squareBit(j, i);
        }
    }
    for (int f = 0; f < 8; ++f)
        adjacentFiles[f] = (f > 0 ? fileMask[f - 1] : 0) | (f < 7 ? fileMask[f + 1] : 0);

    const Line rankLine{DirEast, DirWest, nullptr, rankShift.v};
    const Line fileLine{DirNorth, DirSouth, rot90.v, fileShift.v};
    const Line diag45RLine{DirNorthEast, DirSouthWest, rot45R.v, diag45RShift.v};
    const Line diag45LLine{DirNorthWest, DirSouthEast, rot45L.v, diag45LShift.v};
    for (int s = 0; s < 64; ++s) {
        pawnAttacks[WHITE][s] = pawnAttackSet(WHITE, s);
        pawnAttacks[BLACK][s] = pawnAttackSet(BLACK, s);
        knightAttacks[s] = stepAttacks(s, knightSteps, 8);
        kingAttacks[s] = stepAttacks(s, kingSteps, 8);
        for (int p = 0; p < 64; ++p) {
            rankAttacks[s][p] = slidingAttacks(rankLine, s, p);
            fileAttacks[s][p] = slidingAttacks(fileLine, s, p);
            diag45RAttacks[s][p] = slidingAttacks(diag45RLine, s, p);
            diag45LAttacks[s][p] = slidingAttacks(diag45LLine, s, p);
        }
    }

    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) direction[a][b] = uint8_t(directionBetween(a, b));

    for (int s = 0; s < 64; ++s) {
        rays[DirNone][s] = 0;
        for (int dir = DirNorth; dir <= DirNorthWest; ++dir) rays[dir][s] = rayFrom(s, dir);
    }

    for (int s = 0; s < 64; ++s) clearMask[s] = ~bitMask[s];
}
