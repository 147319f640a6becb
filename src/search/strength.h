// Playing strength below the engine's own (UCI_LimitStrength, UCI_Elo): the search of a weaker
// player is shallower and cheaper, and the move is drawn among the best few root lines with a
// spread that widens as the rating drops. The lines' scores are exact (each line is searched
// with the full window), so the choice weighs real differences between candidate moves; moves
// far below the best are never candidates. This is how a club player errs: he picks a
// plausible move that is a little worse, and sees less deeply, rather than dropping pieces at
// random.
#pragma once

#include <cstdint>

#include "board/random.h"

// The range of UCI_Elo, on the rating scale the README states (measured against rated
// engines): the top is about the engine's own strength at fast time controls.
constexpr int32_t STRENGTH_ELO_MIN = 1350;
constexpr int32_t STRENGTH_ELO_MAX = 2400;

// What a rating asks of one search.
struct StrengthPlan {
    // Lines each iteration finds for the choice (1: the best move, no choice).
    uint32_t lines = 1;
    // The deepest iteration.
    uint32_t depth = 0;
    // No new iteration starts once the search has used this many nodes.
    int64_t nodes = 0;
    // The spread of the choice in centipawns: a line this much below the best is drawn about
    // e (2.7) times less often; a line more than `margin` below it never.
    int spread = 0;
    int margin = 0;
};

// The weakness of a rating: 0 is a search of 10 plies choosing narrowly between two lines, 1
// one of 5 plies among six lines with a wide spread, and beyond 1 the spread widens further
// (the range of UCI_Elo is weakness 0.02 to 1.3); ratings outside the range count as its
// ends.
double strengthWeakness(int32_t elo);
StrengthPlan strengthPlan(int32_t elo);

// The line the weaker player plays among `count` lines sorted best first, by their scores, with
// 64 random bits. The best line when count is 1 or the plan leaves no spread.
uint32_t chooseStrengthLine(const StrengthPlan& plan, const int* scores, uint32_t count,
                            uint64_t draw);

// The draws of the choice.
using StrengthRandom = SplitMix64;
