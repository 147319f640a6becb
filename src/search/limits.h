// What a protocol asks of one search: what the search is for (a move to play, pondering on the
// opponent's time, analysis), how it is limited (depth, nodes, a fixed time, the clocks or
// nothing) and the clock situation of both sides. A value: the protocols fill one per go and
// hand it to the engine; the search and the time control only read it. A new kind of limit is
// a new field here and a rule in search/timecontrol.h, nothing else. What outlives a search
// (the move overhead, the lines to show) is in SearchSettings.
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
    // clock and infinite modes take none). An unknown mode changes nothing.
    void set(int limit, int32_t value);
};

// The limits of a new game: the clock mode, 40 moves to go, both clocks full.
SearchLimits newGameLimits();
