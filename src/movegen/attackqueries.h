// Attack, check and pin questions asked of a position, each a few table lookups.
#pragma once

#include "board/boardstate.h"

// Does a piece of `colour` attack square s with the current occupancy?
bool isSquareAttacked(const BoardState& board, int s, int colour);
// Is the side to move in check? A side without a king is never in check.
bool isInCheck(const BoardState& board);
// Would the side to move give check with this quiet move (no capture, no promotion; castling
// included)? Exactly what isInCheck answers after making it, without making it: the moved piece
// may check from its new square or uncover a slider behind its old one, and castling's rook may
// check from its new square.
bool quietMoveGivesCheck(const BoardState& board, Move move);
// The pieces of the side not to move that attack the side to move's king.
Bitboard checkers(const BoardState& board);
// Does s lie on a line through colour's king that an enemy slider of that line's kind holds,
// with nothing else between? (A pin for an own piece on s, a blocking square when s is empty.)
bool isOnKingLine(const BoardState& board, int s, int colour);
// Too little material to mate: no pawn, rook or queen, at most one bishop, at most two knights,
// and not both a knight and a bishop.
bool cannotMate(const BoardState& board, int colour);
