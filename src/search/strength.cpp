#include "search/strength.h"

#include <cmath>

#include "board/types.h"

namespace {
// Ratings and the weakness that plays at them, measured (README, "Playing strength"): the
// weakness between two points is interpolated. Rising ratings, falling weakness.
struct ScalePoint {
    int32_t elo;
    double weakness;
};
constexpr ScalePoint SCALE[] = {
    {STRENGTH_ELO_MIN, 1.0},
    {STRENGTH_ELO_MAX, 0.0},
};
constexpr int SCALE_POINTS = int(sizeof(SCALE) / sizeof(SCALE[0]));

int rounded(double value) {
    return int(std::lround(value));
}
} // namespace

double strengthWeakness(int32_t elo) {
    if (elo <= SCALE[0].elo) return SCALE[0].weakness;
    for (int i = 1; i < SCALE_POINTS; ++i)
        if (elo < SCALE[i].elo) {
            const ScalePoint& low = SCALE[i - 1];
            const ScalePoint& high = SCALE[i];
            return low.weakness + (high.weakness - low.weakness) * double(elo - low.elo) /
                                      double(high.elo - low.elo);
        }
    return SCALE[SCALE_POINTS - 1].weakness;
}

StrengthPlan strengthPlan(int32_t elo) {
    const double w = strengthWeakness(elo);
    StrengthPlan plan;
    if (w <= 0) {
        // The top of the scale is the engine's own search.
        plan.depth = MAX_PLY;
        plan.nodes = INT64_MAX;
        return plan;
    }
    const double strength = 1 - w;
    // Two candidates just below the top, six at the bottom: a weak player considers more
    // moves as good enough.
    plan.lines = uint32_t(2 + rounded(4 * w));
    // Depth and nodes shrink geometrically: each step down the scale costs a like share of
    // the search, as a ply does.
    plan.depth = uint32_t(2 + rounded(10 * std::pow(strength, 1.5)));
    plan.nodes = int64_t(std::ldexp(1.0, 11) * std::pow(2.0, 13 * strength));
    plan.spread = 8 + rounded(72 * w);
    plan.margin = 40 + rounded(160 * w);
    return plan;
}

uint32_t chooseStrengthLine(const StrengthPlan& plan, const int* scores, uint32_t count,
                            uint64_t draw) {
    if (count <= 1 || plan.spread <= 0) return 0;
    // Each candidate weighs e^(-loss / spread); the weights are fixed-point so that one draw
    // picks among them exactly.
    uint64_t weights[MAX_MOVES];
    uint64_t total = 0;
    uint32_t candidates = 0;
    for (; candidates < count && candidates < uint32_t(MAX_MOVES); ++candidates) {
        const int loss = scores[0] - scores[candidates];
        if (loss > plan.margin) break;
        weights[candidates] = 1 + uint64_t(std::ldexp(std::exp(-double(loss) / plan.spread), 24));
        total += weights[candidates];
    }
    uint64_t pick = draw % total;
    for (uint32_t i = 0; i < candidates; ++i) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return 0;
}
