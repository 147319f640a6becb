// What one search starts from and what it is told, each a value of its own: the root (a copy
// of the position, the positions of the game so far for repetitions, the root moves it may
// play), the settings that outlive a search, and the stop signal the outside raises. A searcher
// is handed these and borrows nothing of the game, so that several can search one root side by
// side, each on its own copy.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "board/boardstate.h"
#include "board/gamerecord.h"
#include "board/types.h"
#include "search/strength.h"
#include "search/tablebase.h"

struct SearchRoot {
    BoardState position;
    // The positions of the game since it was set up, with room above them for the deepest
    // search path, which the search pushes onto the same stack: a repetition of a game
    // position counts as well as one on the path.
    std::vector<RepetitionEntry> repetitions;
    uint32_t repetitionCount = 0;
    // The legal moves of the root the search may play: every one, or the ones the protocol
    // named (searchmoves), in the move generator's order.
    uint32_t moveCount = 0;
    Move moves[MAX_MOVES] = {};
    // Whether the protocol named the moves; otherwise every legal move is allowed, including
    // ones the list does not hold (it is only read for the lines of a search).
    bool restricted = false;

    bool allows(Move move) const {
        if (!restricted) return true;
        for (uint32_t i = 0; i < moveCount; ++i)
            if (moves[i] == move) return true;
        return false;
    }
};

// The most lines a search reports (MultiPV): more than any position has legal moves.
constexpr uint32_t MAX_LINES = 256;

// What the engine keeps from search to search, apart from what one go asks for: the user's
// settings as far as the search reads them.
struct SearchSettings {
    // Milliseconds the clock loses outside the engine on every move (the interface, the
    // network): kept back from the remaining time before the budget is computed.
    int32_t moveOverheadMs = 0;
    // How many best lines each iteration finds and reports (1: the move alone).
    uint32_t multiPv = 1;
    // A weaker player (search/strength.h) of this rating, for play and pondering; analysis
    // always searches at full strength.
    bool limitStrength = false;
    int32_t elo = STRENGTH_ELO_MAX;
    // The endgame tables: none unless a table path is set.
    TablebaseUse tablebases;
    // The GUI analyses (UCI_AnalyseMode): every search is the engine's full view of the
    // position, at full strength, and the book does not answer for it.
    bool analyseMode = false;
};

// Raised from outside the search (a stop, a quit, a limit seen by one search), read by the
// search at every node.
class StopSignal {
  public:
    void raise() { raised_.store(true, std::memory_order_relaxed); }
    void clear() { raised_.store(false, std::memory_order_relaxed); }
    bool raised() const { return raised_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> raised_{false};
};
