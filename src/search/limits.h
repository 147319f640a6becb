// What a protocol asks of one search: how it is limited (depth, nodes, a fixed time, the
// clocks or nothing) and the clock situation of both sides. The protocols fill it and hand it
// to the engine; the search and the time control only read it. A new kind of limit is a new
// field here and a rule in search/timecontrol.h, nothing else.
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

struct SearchLimits {
    SearchLimit limitMode = LimitClock;
    uint32_t depthLimit = 5;
    int64_t nodeLimit = 1000000;
    uint32_t moveTimeLimit = 5000000;    // microseconds
    uint32_t maxSearchDepth = MAX_PLY;   // the deepest iteration of the timed and node modes
    uint32_t movesToGo = 40;             // 0: the rest of the game on the clock
    int32_t increment[2] = {0, 0};       // milliseconds, [colour]
    float remainingTime[2] = {0.f, 0.f}; // milliseconds, [colour]
    int32_t defaultClockMs = 300000;     // both clocks at the start of a game

    // Sets the limit of a mode with its value (depth in plies, nodes, microseconds; the
    // clock and infinite modes take none). An unknown mode changes nothing.
    void set(int mode, int32_t value);
    // The limits of a new game; the clocks are set apart, once the position stands.
    void newGame();
};
