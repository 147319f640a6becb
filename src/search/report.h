// What a running search tells the outside, as one value: after each completed iteration (the
// line found), about once a second (how far it has come), and once the first second is over,
// each root move as its search begins. The searcher hands it to the reporter it was given; a
// protocol formats what it needs of it and passes over the rest.
#pragma once

#include <cstdint>
#include <functional>

#include "board/types.h"
#include "search/hashtable.h"
#include "search/wdlmodel.h"

struct SearchReport {
    enum class Kind : uint8_t { Iteration, Progress, RootMove };
    Kind kind = Kind::Iteration;
    // The iteration (plies) and the deepest ply one of its nodes reached.
    int depth = 0;
    int selDepth = 0;
    // 0 for the one line of a search of the best move alone, else the line's number among
    // several (from 1, best first).
    int line = 0;
    // The line's score, which the variation also carries in its first place, and its bound
    // (lines are reported only when exact).
    int score = 0;
    Bound bound = BoundExact;
    // All threads' nodes; elapsed microseconds since the search began; nodes per second as
    // the protocols show it (the low 32 bits; 0 when no time was measured); the table's use
    // in permille.
    uint64_t nodes = 0;
    double elapsedMicros = 0;
    int32_t nps = 0;
    int hashfull = 0;
    SearchPv pv;
    // Whether endgame tables are in use, and the positions all threads found in them; the
    // line's chances as win/draw/loss per mille (exact where the tables hold the root).
    bool tablebases = false;
    uint64_t tbHits = 0;
    WdlChances wdl{0, 0, 0};
    // A RootMove report: the move whose search begins and its number in the iteration.
    Move move = NO_MOVE;
    int moveNumber = 0;
};

using SearchReporter = std::function<void(const SearchReport&)>;

// Nodes per second in the protocols' form: the low 32 bits of the whole figure.
inline int32_t reportedSpeed(uint64_t nodes, double elapsedMicros) {
    int64_t speed = elapsedMicros > 0 ? int64_t(double(nodes) * 1000000.0 / elapsedMicros) : 0;
    return int32_t(uint32_t(uint64_t(speed)));
}
