// Time control: how much of the clock one move may use, when the clock of a search starts,
// when another iteration would not fit, and the hard limit the search checks as it goes.
#pragma once

#include <cstdint>

#include "search/clock.h"
#include "search/limits.h"

// The time the side to move may spend on this move under the clock mode, microseconds, the
// move overhead (milliseconds) kept back from its clock.
uint32_t clockBudget(const SearchLimits& limits, int32_t moveOverheadMs, int side);

struct TimeControl {
    uint32_t timeBudget = 0; // microseconds
    uint64_t searchStartCounter = 0;
    // The clock and the input are looked at only every pollInterval nodes.
    uint32_t pollInterval = 30000;
    uint32_t nodesSincePoll = 0;

    void newGame() {
        pollInterval = 30000;
        nodesSincePoll = 0;
        searchStartCounter = 0;
    }

    // Starts the clock of a search (the budget of the timed modes, and a shorter poll interval
    // for a short budget) and returns the deepest iteration the mode allows.
    uint32_t start(const SearchLimits& limits, int32_t moveOverheadMs, int side);

    // Counts a node; true every pollInterval nodes.
    bool pollDue() {
        if (++nodesSincePoll >= pollInterval) {
            nodesSincePoll -= pollInterval;
            return true;
        }
        return false;
    }

    // The hard limit: the node count at every node, the time only on polls.
    bool limitReached(const SearchLimits& limits, uint64_t nodeCount, bool poll) const {
        if (limits.limitMode == LimitNodes) return int64_t(nodeCount) >= limits.nodeLimit;
        if (poll && (limits.limitMode == LimitMoveTime || limits.limitMode == LimitClock))
            return timeBudget <=
                   uint64_t(elapsedMicros(searchStartCounter, highResolutionCounter()));
        return false;
    }

    // After a completed or failed iteration of a clock search: whether the search ends here
    // because a mate seen twice, deep enough, will not go away (mateCount counts the
    // iterations that saw one), or because another iteration would not fit into the budget.
    bool clockSearchEnds(int lastScore, int& mateCount, uint32_t nextDepth, double totalTime,
                         double iterationTime) const;
};
