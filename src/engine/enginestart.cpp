// Starting and releasing the engine's resources.
#include "engine/chessboard.h"

// Room for the undo records of the game moves and of the deepest search path; the board
// grows the stack further, outside the search, as a game gets longer.
constexpr uint32_t INITIAL_UNDO_RECORDS = 576;

void ChessBoard::startEngine(uint32_t hashMegabytes) {
    board.ensureUndoRoom(INITIAL_UNDO_RECORDS);
    hashTable.init(hashMegabytes);
}

void ChessBoard::resizeTable(uint32_t hashMegabytes) {
    hashTable.init(hashMegabytes);
}

void ChessBoard::releaseEngine() {
    hashTable.release();
    if (thinking) stopSignal.raise();
    board.undoStack.clear();
    board.undoStack.shrink_to_fit();
}
