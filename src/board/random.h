// The random draws of the engine's choices (a book move by its weight, a weaker player's move
// among its lines): splitmix64, a full-period 64-bit generator whose outputs pass the usual
// statistical tests, which is more than a choice between moves needs. Seeded once; a test
// seeds it to repeat a game.
#pragma once

#include <cstdint>

class SplitMix64 {
  public:
    explicit SplitMix64(uint64_t seed = 0) : state_(seed) {}
    void seed(uint64_t value) { state_ = value; }
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

  private:
    uint64_t state_;
};
