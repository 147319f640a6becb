// Which iterations a helper of a parallel search passes over, and how often it counts its nodes
// into the team's.
#pragma once

#include <cstdint>

// Helpers that all searched the same depths would mostly search the same nodes at once and
// find in the table only what they found together. Helper i skips the iterations where
// (depth + PHASE[i]) / SIZE[i] is odd: pairs of helpers alternate, the next four take turns
// in runs of two, and so on, so that at any moment the team is spread over several depths
// and each iteration a helper completes leaves deeper entries for the others.
constexpr uint32_t SKIP_PATTERNS = 20;
constexpr uint32_t SKIP_SIZE[SKIP_PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                               3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint32_t SKIP_PHASE[SKIP_PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3,
                                                4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

constexpr bool helperSkips(uint32_t helperIndex, uint32_t depth) {
    const uint32_t pattern = helperIndex % SKIP_PATTERNS;
    return (depth + SKIP_PHASE[pattern]) / SKIP_SIZE[pattern] % 2 != 0;
}

// A node limit counts every thread's nodes: a helper adds its own to the team's this often, so
// that a limit of N nodes is overshot by at most this many per helper.
constexpr uint32_t HELPER_POLL_INTERVAL = 1024;
