// Reading a position from FEN text. The whole text is scanned and validated first, without
// touching any board, so that a rejected text leaves the position it was meant for as it was.
#pragma once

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
};

// Scans and validates the whole text; false (and the fields unusable) when it is no FEN the
// engine accepts.
bool readFen(const char* text, FenFields& fields);
// Puts the scanned position on a cleared board: pieces, side, castling, en passant, the
// half-move clock and the stage. The key is left to the caller.
void placeFenPosition(BoardState& board, const FenFields& fields);
