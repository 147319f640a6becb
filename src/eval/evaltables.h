// The evaluation's weights and piece-square tables. The charts are written as a player reads
// a diagram from white's side: rank 8 first, file a first, values for white. Black always
// uses the vertical mirror of white's chart. The charts are turned into tables indexed by
// colour and square at compile time, so the evaluation reads one entry per piece.
#pragma once

#include <cstdint>

#include "board/types.h"

namespace evaltables {

constexpr int LAZY_MARGIN = 200;
constexpr int BISHOP_PAIR = 50;
constexpr int BLOCKED_CENTRE_PAWN = 20;
constexpr int TRAPPED_BISHOP = 50;
constexpr int TRAPPED_ROOK = 50;
constexpr int EARLY_QUEEN = 20;

constexpr int DOUBLED_PAWN = 10;
constexpr int ISOLATED_PAWN = 20;
constexpr int BACKWARD_PAWN = 10;

constexpr int ROOK_OPEN_FILE = 15;
constexpr int ROOK_HALF_OPEN_FILE = 10;
constexpr int ROOK_SEVENTH = 20;
constexpr int QUEEN_SEVENTH = 10;

constexpr int KING_ZONE_SQUARE = 10;
constexpr int SHIELD_MISSING = 30; // no own pawn on the file at all

// Shield penalty of one file by the rank of the most advanced own pawn on it, counted from the
// king's side (0 = own first rank). A pawn still on its second rank shields fully; a pawn on
// the first rank cannot occur in play and is treated like one on the second.
constexpr int SHIELD_BY_RANK[8] = {0, 0, 20, 25, 25, 25, 25, 25};

// Passed pawn bonus by [stage group][rank counted from the pawn's own side]; stage group 0
// holds stages 0 and 1 (opening and middle game), group 1 stages 2 and 3 (endings).
constexpr int PASSED_PAWN[2][8] = {
    {0, 0, 10, 20, 50, 80, 100, 0},
    {0, 10, 20, 40, 100, 160, 200, 0},
};

// Closeness to the enemy king by [piece type][king distance]; distance 0 cannot occur.
constexpr int TROPISM[7][8] = {
    {},
    {},
    {0, 30, 30, 20, 0, 0, 0, 0},  // knight
    {0, 20, 20, 10, 10, 0, 0, 0}, // bishop
    {0, 30, 20, 10, 10, 0, 0, 0}, // rook
    {0, 40, 30, 20, 10, 0, 0, 0}, // queen
    {},
};

// King distance, the number of king steps between two squares, by [square][square]: read for
// every piece's closeness to the enemy king.
struct DistanceTable {
    uint8_t v[64][64] = {};
    constexpr DistanceTable() {
        for (int a = 0; a < 64; ++a)
            for (int b = 0; b < 64; ++b) {
                const int dr =
                    rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
                const int df =
                    fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
                v[a][b] = uint8_t(dr > df ? dr : df);
            }
    }
};
constexpr DistanceTable KING_DISTANCE{};

using Chart = int[64];

// ---- Opening and middle game ------------------------------------------------------------

constexpr Chart KNIGHT_OPENING = {
    -32, -24, -10, -10, -10, -10, -24, -32, //
    -24, -8,  0,   0,   0,   0,   -8,  -24, //
    -10, 2,   2,   2,   2,   2,   2,   -10, //
    -10, 2,   4,   4,   4,   4,   2,   -10, //
    -10, 2,   8,   8,   8,   8,   2,   -10, //
    -10, 2,   8,   8,   8,   8,   2,   -10, //
    -24, -8,  4,   4,   4,   4,   -8,  -24, //
    -32, -24, -10, -10, -10, -10, -24, -32, //
};

constexpr Chart BISHOP_OPENING = {
    -32, -16, -8, -8, -8, -8, -16, -32, //
    -16, 2,   0,  0,  0,  0,  2,   -16, //
    -4,  2,   2,  2,  2,  2,  2,   -4,  //
    -4,  2,   4,  4,  4,  4,  2,   -4,  //
    -4,  2,   6,  6,  6,  6,  2,   -4,  //
    -4,  2,   6,  6,  6,  6,  2,   -4,  //
    -16, 2,   4,  4,  4,  4,  2,   -16, //
    -32, -16, 0,  0,  0,  0,  -16, -32, //
};

// Rooks prefer the central files while the pieces are on.
constexpr Chart ROOK_OPENING = {
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
    -4, -2, -1, 0, 0, -1, -2, -4, //
};

// The queen should leave the back rank, but not too early (see the early-queen term).
constexpr Chart QUEEN_OPENING = {
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    0,   0,   0,   0,   0,   0,   0,   0,   //
    -10, -10, -10, -10, -10, -10, -10, -10, //
};

// The king belongs behind its pawns on c1 or g1 while there is enough material to attack it.
constexpr Chart KING_OPENING = {
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    -32, -32, -32, -32, -32, -32, -32, -32, //
    0,   -8,  32,  -8,  0,   -8,  32,  -8,  //
};

// ---- Endings ----------------------------------------------------------------------------

constexpr Chart MINOR_ENDING = {
    -32, -16, -8, -8, -8, -8, -16, -32, //
    -16, 0,   2,  2,  2,  2,  0,   -16, //
    -8,  2,   2,  4,  4,  2,  2,   -8,  //
    -8,  2,   4,  8,  8,  4,  2,   -8,  //
    -8,  2,   4,  8,  8,  4,  2,   -8,  //
    -8,  2,   2,  4,  4,  2,  2,   -8,  //
    -16, 0,   2,  2,  2,  2,  0,   -16, //
    -32, -16, -8, -8, -8, -8, -16, -32, //
};

constexpr Chart ROOK_ENDING = {};

constexpr Chart QUEEN_ENDING = {
    -32, -24, -2, -2, -2, -2, -24, -32, //
    -24, 0,   8,  8,  8,  8,  0,   -24, //
    -2,  8,   8,  16, 16, 8,  8,   -2,  //
    -2,  8,   16, 24, 24, 16, 8,   -2,  //
    -2,  8,   16, 24, 24, 16, 8,   -2,  //
    -2,  8,   8,  16, 16, 8,  8,   -2,  //
    -24, 0,   8,  8,  8,  8,  0,   -24, //
    -32, -24, -2, -2, -2, -2, -24, -32, //
};

// In endings the king walks to the centre.
constexpr Chart KING_ENDING = {
    -32, -24, -16, 0,  0,  -16, -24, -32, //
    -24, -16, 0,   8,  8,  0,   -16, -24, //
    -16, 0,   8,   16, 16, 8,   0,   -16, //
    0,   8,   16,  32, 32, 16,  8,   0,   //
    0,   8,   16,  32, 32, 16,  8,   0,   //
    -16, 0,   8,   16, 16, 8,   0,   -16, //
    -24, -16, 0,   8,  8,  0,   -16, -24, //
    -32, -24, -16, 0,  0,  -16, -24, -32, //
};

// A knight that an own pawn protects and no enemy pawn can drive away, all stages.
constexpr Chart KNIGHT_OUTPOST = {
    0, 0, 0,  0,  0,  0,  0, 0, //
    0, 0, 0,  0,  0,  0,  0, 0, //
    0, 0, 16, 32, 32, 16, 0, 0, //
    0, 8, 16, 32, 32, 16, 8, 0, //
    0, 8, 16, 16, 16, 16, 8, 0, //
    0, 0, 0,  0,  0,  0,  0, 0, //
    0, 0, 0,  0,  0,  0,  0, 0, //
    0, 0, 0,  0,  0,  0,  0, 0, //
};

// ---- Charts turned into [colour][square] tables --------------------------------------------

struct SquareValues {
    int16_t v[2][64] = {};
};

// White's square s (rank r) is chart row 7 - r, that is chart[s ^ 56]; black's value on rank r
// is white's on rank 7 - r, which is chart[s].
constexpr SquareValues fromChart(const Chart& chart) {
    SquareValues t{};
    for (int s = 0; s < 64; ++s) {
        t.v[WHITE][s] = int16_t(chart[s ^ 56]);
        t.v[BLACK][s] = int16_t(chart[s]);
    }
    return t;
}

// Piece-square values by [stage group][piece type]; pawns have none.
struct PieceSquareTables {
    SquareValues byType[2][7] = {};
};

constexpr PieceSquareTables buildPieceSquareTables() {
    PieceSquareTables t{};
    t.byType[0][KNIGHT] = fromChart(KNIGHT_OPENING);
    t.byType[0][BISHOP] = fromChart(BISHOP_OPENING);
    t.byType[0][ROOK] = fromChart(ROOK_OPENING);
    t.byType[0][QUEEN] = fromChart(QUEEN_OPENING);
    t.byType[0][KING] = fromChart(KING_OPENING);
    t.byType[1][KNIGHT] = fromChart(MINOR_ENDING);
    t.byType[1][BISHOP] = fromChart(MINOR_ENDING);
    t.byType[1][ROOK] = fromChart(ROOK_ENDING);
    t.byType[1][QUEEN] = fromChart(QUEEN_ENDING);
    t.byType[1][KING] = fromChart(KING_ENDING);
    return t;
}

constexpr PieceSquareTables PIECE_SQUARE = buildPieceSquareTables();
constexpr SquareValues OUTPOST = fromChart(KNIGHT_OUTPOST);

} // namespace evaltables
