// Making and unmaking moves in place. makeMove plays any pseudo-legal move, pushes an undo
// record and answers whether the mover's king is safe afterwards; every makeMove is paired
// with an unmakeMove of the same move (game moves excepted).
#pragma once

#include "board/boardstate.h"

// 1 when the mover's king is not attacked after the move, else 0. The position is changed in
// both cases.
int makeMove(BoardState& board, Move move);
// The hash key of the position after the move, without making it (so that the table entry a
// child will read can be loaded early).
uint64_t keyAfterMove(const BoardState& board, Move move);
// Restores the position before the matching makeMove; always 1.
int unmakeMove(BoardState& board, Move move);

// The search's pass: an undo record with move 0, no en-passant file, side flipped.
void makeNullMove(BoardState& board);
void unmakeNullMove(BoardState& board);
