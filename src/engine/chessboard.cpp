/*
 * Sets up the attack tables and an empty board on construction.
 */
#include "engine/chessboard.h"

#include "board/attacks.h"

ChessBoard::ChessBoard() {
    buildAttackTables();
    board.clear();
}

ChessBoard::~ChessBoard() = default;
