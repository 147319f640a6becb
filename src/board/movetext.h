// Moves as text: the long notation of human-readable lists (Ng1-f3, e5xd6 e.p, e7xd8=Q), the
// coordinate text of the protocols (e2e4, e7e8q) and standard algebraic notation (Nf3, exd5).
// Reading coordinate text and SAN are ChessBoard operations (playCoordinateMove, parseSan).
#pragma once

#include <cstdint>

#include "board/boardstate.h"
#include "board/types.h"

// Long notation, at most 9 characters; "empty" for move 0. `out` holds at least 16.
void moveToText(Move move, char* out);
// Coordinate text: from square, to square and a lower-case promotion letter; at most 5
// characters. Move 0 gives "0000". `out` holds at least 6.
void moveToCoordinate(Move move, char* out);
// The same for a game under these castling rules: with Chess960, castling is written as the king
// taking its own rook (e1h1, b1a1).
void moveToCoordinate(Move move, const CastlingRules& rules, char* out);
// SAN without check signs; a piece move names its from file and/or rank when another of the
// candidates (the legal moves of the position, see keepLegalMoves) with the same piece reaches
// the same square. `out` holds at least 16.
void moveToSan(Move move, char* out, const MoveEntry* candidates, int count);

// Reads coordinate text (e2e4, e7e8q): false when it is not four coordinates and an optional
// lower-case promotion letter (n, b, r, q; NO_PIECE when none is given).
bool readCoordinates(const char* text, int& from, int& to, int& promotion);
// The first move of the list between those squares, with that promotion when one is named.
// With Chess960 rules, the king moving onto its own rook names that castling, and a castling
// is named no other way.
Move findCoordinateMove(const MoveEntry* moves, uint32_t count, int from, int to, int promotion,
                        const CastlingRules& rules);
// The first legal move of the list with exactly these squares and promotion piece, or 0.
Move findLegalMove(BoardState& board, const MoveEntry* moves, uint32_t count, int from, int to,
                   int promotion);
// The first legal move of the list that the SAN text names; false when none fits.
bool findSanMove(BoardState& board, const MoveEntry* moves, uint32_t count, const char* text,
                 Move& move);
