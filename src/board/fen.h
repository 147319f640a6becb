// Reading a position from FEN text, and writing one. The whole text is scanned and validated first,
// without touching any board, so that a rejected text leaves the position it was meant for as it
// was.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/boardstate.h"
#include "board/types.h"

// What the scan collects: the pieces square by square and the four fields after them.
struct FenFields {
    uint8_t colour[64] = {};
    uint8_t type[64] = {};
    uint8_t count[2][7] = {};
    uint8_t side = WHITE;
    uint8_t castle = 0;
    uint8_t epFile = 0;
    uint8_t halfMoves = 0; // the half-move clock modulo 256
    // The castling field as written, kept for Chess960, where its letters are read against the
    // king and rook squares once the whole text is scanned.
    char castlingText[16] = {};
    uint8_t castlingLength = 0;
    CastlingRules castling = standardCastling(false);
};

// Scans and validates the whole text; false (and the fields unusable) when it is no FEN the
// engine accepts. With Chess960 the castling field may also be Shredder-FEN (HAha) or X-FEN
// (KQkq for the outermost rook, a file letter for an inner one); each right needs its king and
// rook on the back rank then. Without it, only KQkq and "-" are castling letters.
bool readFen(const char* text, FenFields& fields, bool chess960 = false);
// Puts the scanned position on a cleared board: pieces, side, castling, en passant, the
// half-move clock and the stage. The key is left to the caller.
void placeFenPosition(BoardState& board, const FenFields& fields);

// The letter of a piece in FEN: upper case for White, '.' for an empty square.
char fenPieceLetter(const BoardState& board, int square);
// The position as FEN text (`out` holds at least 100 characters). The board keeps no move
// number: `fullMove` is the caller's.
void writeFen(const BoardState& board, int fullMove, char* out, size_t size);
