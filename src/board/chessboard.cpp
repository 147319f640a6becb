#include "board/chessboard.h"

#include "board/attacks.h"

namespace {
// What a game may grow to before its stores have to grow (they do, outside the search).
constexpr size_t INITIAL_GAME_MOVES = 512;
} // namespace

ChessBoard::ChessBoard() {
    buildAttackTables();
    board.clear();
    gameRecord.resize(INITIAL_GAME_MOVES, NO_MOVE);
    repetitionStack.resize(INITIAL_GAME_MOVES + SEARCH_UNDO_ROOM, RepetitionEntry{0, 0});
}

ChessBoard::~ChessBoard() = default;
