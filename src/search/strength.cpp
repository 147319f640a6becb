#include "search/strength.h"

#include <cmath>

#include "board/types.h"

namespace {
// The measured scale (README, "Playing strength"): ratings fall in a straight line with the
// weakness, by ELO_PER_WEAKNESS from ELO_AT_NO_WEAKNESS, a least-squares fit of matches of
// weakness 0.3 to 1.15 against rated engines. The engine's own search measured about 2490,
// a little above where the line meets weakness 0.
constexpr double ELO_AT_NO_WEAKNESS = 2417;
constexpr double ELO_PER_WEAKNESS = 823;

int rounded(double value) {
    return int(std::lround(value));
}
} // namespace

double strengthWeakness(int32_t elo) {
    const int32_t rating = elo < STRENGTH_ELO_MIN   ? STRENGTH_ELO_MIN
                           : elo > STRENGTH_ELO_MAX ? STRENGTH_ELO_MAX
                                                    : elo;
    return (ELO_AT_NO_WEAKNESS - rating) / ELO_PER_WEAKNESS;
}

StrengthPlan strengthPlan(int32_t elo) {
    const double w = strengthWeakness(elo);
    StrengthPlan plan;
    const double strength = w < 1 ? 1 - w : 0;
    // Two candidates near the top, seven at the bottom: a weak player considers more moves
    // good enough.
    plan.lines = uint32_t(2 + rounded(4 * w));
    // The search shrinks gently, from 10 plies to 5, and the nodes geometrically; below
    // weakness 1 only the choice widens. The spread of the choice does most of the weakening:
    // a much shallower search loses to a deeper one of the same engine nearly every game,
    // far more often than the ratings the two play at against other engines say.
    plan.depth = uint32_t(5 + rounded(5 * strength));
    plan.nodes = int64_t(std::ldexp(1.0, 14) * std::pow(2.0, 10 * strength));
    plan.spread = 10 + rounded(150 * w);
    plan.margin = 50 + rounded(350 * w);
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
