// The chances behind a score: win, draw and loss per mille for the side the score is for, as
// Tarvok's own games show them for a score at a given material on the board. A pure function
// of the two (tools/wdl/fit_wdl.py fits its coefficients; the README gives the figures).
#pragma once

#include "board/boardstate.h"

struct WdlChances {
    int win, draw, loss; // per mille, summing to 1000
};

// The material the model reads: pawns 1, knights and bishops 3, rooks 5, queens 9, both sides.
int wdlMaterial(const BoardState& board);
// The chances of a search score (centipawns, side to move) at that material. Mate scores and
// the tables' wins and losses are certain.
WdlChances wdlChances(int score, int material);
