#include "search/timecontrol.h"

namespace {
constexpr uint32_t UNLIMITED_TIME = 4294967295u;
// Iterations beyond this many plies only repeat work the ply limit already caps.
constexpr uint32_t DEEPEST_ITERATION = 1024;
// Two iterations in a row that see a mate, past this depth, end a clock search.
constexpr int MATE_SURE_DEPTH = 6;

// Clock budget limits, microseconds.
constexpr double MIN_CLOCK_BUDGET = 10000;
// The budget of a move with an increment once the clock is nearly spent: well below the
// increment, so that the clock builds up again.
constexpr double LOW_CLOCK_BUDGET = 2000;
// What a game with an increment keeps on its clock at the end: the hard limit is seen only at
// a poll, and on a busy machine the engine can wait for a processor for a good part of a
// second between two polls. Twice as much left a clock of a second at 1+0.01 unspent.
constexpr double CLOCK_RESERVE = 250000;

// A budget this short (microseconds) is checked against the clock every SHORT_BUDGET_POLL
// nodes: at the usual interval a busy machine searching slowly overruns a budget of a few
// milliseconds several times over, and a fast game is lost on time.
constexpr uint32_t SHORT_BUDGET = 100000;
constexpr uint32_t SHORT_BUDGET_POLL = 2000;

// Writes the value of a limit; false for a mode that is no limit.
bool writeLimitValue(SearchLimits& limits, int limit, int32_t value) {
    switch (limit) {
    case LimitDepth:
        limits.depthLimit = uint32_t(value);
        return true;
    case LimitNodes:
        limits.nodeLimit = int64_t(value);
        return true;
    case LimitMoveTime:
        // The microsecond field is unsigned: callers hand its full 32-bit range through the
        // signed parameter, so the bits are taken as they are.
        limits.moveTimeLimit = uint32_t(value);
        return true;
    case LimitClock:
    case LimitInfinite:
        return true;
    default:
        return false; // no such limit: nothing changes
    }
}
} // namespace

void SearchLimits::set(int limit, int32_t value) {
    if (!writeLimitValue(*this, limit, value)) return;
    limitMode = SearchLimit(limit);
    alsoLimits = 0;
}

void SearchLimits::add(int limit, int32_t value) {
    if (!writeLimitValue(*this, limit, value)) return;
    if (limit != limitMode) alsoLimits |= 1u << limit;
}

SearchLimits newGameLimits() {
    SearchLimits limits;
    limits.remainingTime[WHITE] = limits.remainingTime[BLACK] = float(DEFAULT_CLOCK_MS);
    return limits;
}

uint32_t clockBudget(const SearchLimits& limits, int32_t moveOverheadMs, int side) {
    // A clock at or below zero (some interfaces send negative times), or one the move
    // overhead uses up, still leaves a move to find quickly.
    const double remaining = (double(limits.remainingTime[side]) - double(moveOverheadMs)) * 1000;
    if (remaining <= 0) return uint32_t(MIN_CLOCK_BUDGET);

    const uint32_t movesToGo = limits.movesToGo;
    double budget;
    if (movesToGo == 0) {
        budget = remaining / 40;
        if (limits.increment[side] > 0) {
            budget += double(limits.increment[side]) * 1000;
            // Near the end of the clock the increment would exceed what is left: a move takes
            // at most half the clock less the reserve, and below that less than the
            // increment. Spending the whole increment would hold the clock at the few
            // milliseconds it has left, where a wait for a processor loses the game; so the
            // clock comes back to twice the reserve and the increment, and stays there.
            double cap = remaining / 2 - CLOCK_RESERVE;
            if (cap < LOW_CLOCK_BUDGET) cap = LOW_CLOCK_BUDGET;
            if (budget > cap) budget = cap;
        }
    } else if (movesToGo == 1) {
        budget = remaining * 0.5;
    } else {
        budget = remaining / movesToGo;
    }
    return budget >= double(UNLIMITED_TIME) ? UNLIMITED_TIME : uint32_t(budget);
}

uint32_t TimeControl::start(const SearchLimits& limits, int32_t moveOverheadMs, int side) {
    const uint32_t depth =
        limits.depthLimit < DEEPEST_ITERATION ? limits.depthLimit : DEEPEST_ITERATION;
    if (limits.depthAlone()) return depth; // no clock to start
    // Several time limits: the budget keeps to the shortest.
    const bool timed = limits.names(LimitMoveTime) || limits.names(LimitClock);
    if (timed) {
        uint32_t budget = UNLIMITED_TIME;
        if (limits.names(LimitMoveTime) && limits.moveTimeLimit < budget)
            budget = limits.moveTimeLimit;
        if (limits.names(LimitClock)) {
            const uint32_t clock = clockBudget(limits, moveOverheadMs, side);
            if (clock < budget) budget = clock;
        }
        timeBudget = budget;
    } else if (limits.names(LimitInfinite)) {
        timeBudget = UNLIMITED_TIME;
    }
    if (timed && timeBudget < SHORT_BUDGET && pollInterval > SHORT_BUDGET_POLL)
        pollInterval = SHORT_BUDGET_POLL; // until the next game
    searchStartCounter = highResolutionCounter();
    if (limits.names(LimitDepth) && depth < limits.maxSearchDepth) return depth;
    return limits.maxSearchDepth;
}

bool mateIsSure(int lastScore, int& mateCount, uint32_t nextDepth) {
    if (lastScore < MATE_BOUND && lastScore > -MATE_BOUND) return false;
    ++mateCount;
    return mateCount > 1 && nextDepth > uint32_t(MATE_SURE_DEPTH);
}

bool TimeControl::iterationEnds(const SearchLimits& limits, bool completed, int lastScore,
                                int& mateCount, uint32_t nextDepth, double clockTime,
                                double iterationTime) const {
    const bool mateSure = mateIsSure(lastScore, mateCount, nextDepth);
    if (limits.names(LimitClock))
        return mateSure || clockTime + 0.6 * iterationTime > 0.8 * double(timeBudget);
    // A depth or a node count asked for is a measure of effort, not of certainty: a mate
    // seen twice is as sure as it gets deeper, and near a mate the checks' extensions make
    // every further ply far dearer than the last. Only after a completed iteration: a
    // search of a depth alone plays its last iteration's move.
    return mateSure && completed && !limits.throughMates &&
           (limits.names(LimitDepth) || limits.names(LimitNodes));
}
