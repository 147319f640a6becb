// A monotonic high-resolution counter for search start, time limits and iteration times.
#pragma once

#include <chrono>
#include <cstdint>

inline uint64_t highResolutionCounter() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
constexpr uint64_t COUNTER_FREQUENCY = 1000000000; // ticks per second

inline double elapsedMicros(uint64_t fromCounter, uint64_t toCounter) {
    return double(toCounter - fromCounter) * 1e6 / double(COUNTER_FREQUENCY);
}
