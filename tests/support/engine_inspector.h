// The game core behind the engine service, for tests that check what a command did to the
// game, the table or the settings; and the service's thinking flag, for tests that play a
// command as if it arrived during a search.
#pragma once

#include "engine/chessboard.h"
#include "engine/engine.h"

class EngineInspector {
  public:
    static ChessBoard& core(Engine& engine) { return *engine.core_; }
    static void pretendThinking(Engine& engine, bool thinking) {
        engine.thinking_.store(thinking);
        engine.core_->thinking = thinking ? 1 : 0;
    }
};
