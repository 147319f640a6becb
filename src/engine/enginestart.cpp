// Starting and releasing the engine's resources, and the one door through which the
// protocols change the search limit.
#include "engine/chessboard.h"

// Room for the undo records of the game moves and of the deepest search path; the board
// grows the stack further, outside the search, as a game gets longer.
constexpr uint32_t INITIAL_UNDO_RECORDS = 576;

void ChessBoard::startEngine(uint32_t hashMegabytes) {
    board.ensureUndoRoom(INITIAL_UNDO_RECORDS);
    hashSizeMB = hashMegabytes;
    hashTable.init(hashMegabytes);
}

void ChessBoard::resizeTable(uint32_t hashMegabytes) {
    hashSizeMB = hashMegabytes;
    hashTable.init(hashMegabytes);
}

void ChessBoard::releaseEngine() {
    hashTable.release();
    if (thinking) stopSignal.raise();
    board.undoStack.clear();
    board.undoStack.shrink_to_fit();
}

void ChessBoard::setSearchLimit(int mode, int32_t value) {
    limits.set(mode, value);
}
