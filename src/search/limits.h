// What a protocol asks of one search: what the search is for (a move to play, pondering on the
// opponent's time, analysis), how it is limited (depth, nodes, a fixed time, the clocks or
// nothing) and the clock situation of both sides. A value: the protocols fill one per go and
// hand it to the engine; the search and the time control only read it. A new kind of limit is
// a new field here and a rule in search/timecontrol.h, nothing else. One go may name several
// limits (a bot sends its clock with a depth): each applies, and the search ends at the first
// one reached. What outlives a search (the move overhead, the lines to show) is in
// SearchSettings.
#pragma once

#include <cstdint>

#include "board/types.h"

enum SearchLimit : int {
    LimitDepth = 0,
    LimitNodes = 1,
    LimitMoveTime = 3,
    LimitClock = 5,
    LimitInfinite = 7,
};

// Play: the move is due when the search ends. Ponder: the search runs without a limit, the
// move held, until the opponent plays the expected move (ponderhit: the limits then count from
// that moment) or the GUI stops it. Analyse: the move is held until the GUI stops the search.
enum class SearchMode : uint8_t { Play, Ponder, Analyse };

// Both clocks at the start of a game, milliseconds.
constexpr int32_t DEFAULT_CLOCK_MS = 300000;

struct SearchLimits {
    SearchMode mode = SearchMode::Play;
    SearchLimit limitMode = LimitClock;
    // The limits named beside limitMode, a bit (1 << limit) each; 0: limitMode alone.
    uint32_t alsoLimits = 0;
    uint32_t depthLimit = 5;
    int64_t nodeLimit = 1000000;
    uint32_t moveTimeLimit = 5000000;    // microseconds
    uint32_t maxSearchDepth = MAX_PLY;   // the deepest iteration of the timed and node modes
    uint32_t movesToGo = 40;             // 0: the rest of the game on the clock
    int32_t increment[2] = {0, 0};       // milliseconds, [colour]
    float remainingTime[2] = {0.f, 0.f}; // milliseconds, [colour]
    // A mate in at most this many moves ends the search, which goes no deeper than such a
    // mate needs (2N - 1 plies); 0: no mate is sought.
    uint32_t mateMoves = 0;
    // Every iteration up to the depth asked for, also past a sure mate: the bench, whose node
    // count is the search's signature over a fixed amount of work (four of its positions hold
    // a mate that would otherwise end them early).
    bool throughMates = false;
    // The root searches only these moves (legal moves of the position, each once); none
    // listed: every move.
    uint32_t searchMoveCount = 0;
    Move searchMoves[MAX_MOVES] = {};

    bool listsMove(Move move) const {
        for (uint32_t i = 0; i < searchMoveCount; ++i)
            if (searchMoves[i] == move) return true;
        return false;
    }

    // Sets the limit of a mode with its value (depth in plies, nodes, microseconds; the
    // clock and infinite modes take none) as the only limit. An unknown mode changes nothing.
    void set(int limit, int32_t value);
    // Adds a limit with its value beside those already set. An unknown mode changes nothing.
    void add(int limit, int32_t value);
    // Whether the limit applies to the search, alone or beside others.
    bool names(SearchLimit limit) const {
        return limitMode == limit || (alsoLimits >> limit & 1u) != 0;
    }
    // A depth and nothing else: the search trusts its last iteration even when stopped.
    bool depthAlone() const { return limitMode == LimitDepth && alsoLimits == 0; }
};

// The limits of a new game: the clock mode, 40 moves to go, both clocks full.
SearchLimits newGameLimits();
