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
        if (limits.names(LimitNodes) && int64_t(nodeCount) >= limits.nodeLimit) return true;
        if (poll && (limits.names(LimitMoveTime) || limits.names(LimitClock)))
            return timeBudget <=
                   uint64_t(elapsedMicros(searchStartCounter, highResolutionCounter()));
        return false;
    }

    // After a completed or failed iteration: whether the search ends here by the rules of its
    // limits between iterations. A clock search ends on a sure mate (mateIsSure) or because
    // another iteration would not fit into the budget (clockTime: what the clock has used); a
    // search of a depth or a node count ends on a sure mate too, once an iteration completed.
    bool iterationEnds(const SearchLimits& limits, bool completed, int lastScore, int& mateCount,
                       uint32_t nextDepth, double clockTime, double iterationTime) const;
};

// Whether a mate seen, once seen twice deep enough, will not go away: counts in mateCount the
// iterations whose last score was a mate, and is true from the second such one that leaves a
// next iteration past the sure depth.
bool mateIsSure(int lastScore, int& mateCount, uint32_t nextDepth);
