// The engine object the developer tools work on: a game core without reporters, since the
// tools print their own results. Shared by every tarvok-tools command (and usable by tests and
// benchmarks that need an engine).
#pragma once

#include <cstdio>
#include <memory>

#include "engine/chessboard.h"

class SilentEngine : public ChessBoard {
  public:
    // Ready for setupFromFen and game moves: undo room for the game and a search.
    SilentEngine() { board.ensureUndoRoom(SEARCH_UNDO_ROOM); }
};

// The engine is large (its move stack alone is several hundred kilobytes): keep it off the
// stack.
inline std::unique_ptr<SilentEngine> makeSilentEngine() {
    return std::make_unique<SilentEngine>();
}

// Sets up the FEN or says "invalid FEN" on stderr; false when the reader rejected it.
inline bool setupOrComplain(SilentEngine& engine, const char* fen) {
    if (engine.setupFromFen(fen)) return true;
    std::fputs("invalid FEN\n", stderr);
    return false;
}
