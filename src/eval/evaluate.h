// The static evaluation: one pass of hand-tuned terms over the board, with a draw recognition
// and a lazy exit in front, scored from the side to move's point of view. The search keeps the
// pawn structures it met in a cache; the score is the same with or without it.
#pragma once

#include "board/boardstate.h"
#include "eval/pawncache.h"

// The per-colour accumulators, in the order the evaluation adds them up.
enum EvalTerm : int {
    TermMaterial,
    TermPlacement,
    TermMobility,
    TermSafeMobility,
    TermTropism,
    TermKingSafety,
    TermPatterns,
    TermPawns,
    TERM_COUNT,
};

// What one evaluation found, for the developer tools and the tests.
struct EvalTrace {
    bool draw = false;             // the draw recognition returned
    bool lazyExit = false;         // the lazy exit returned
    int terms[TERM_COUNT][2] = {}; // [term][colour], 0 black, 1 white
};

// alpha and beta are the caller's window, used only by the lazy exit; lazy = 0 forbids it.
int evaluate(const BoardState& board, int alpha, int beta, int lazy);
// The same score, with the pawn structure taken from (and left in) the cache.
int evaluate(const BoardState& board, int alpha, int beta, int lazy, PawnCache& pawns);
// The same evaluation, also filling `trace`.
int evaluateTraced(const BoardState& board, int alpha, int beta, int lazy, EvalTrace& trace);
