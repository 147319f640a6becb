// The opening book: for positions named by their Zobrist key, up to sixteen moves played there
// in a collection of games, with game counts and win shares. Read from and written to the
// binary book file; asked by the root of the search early in a game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

struct BookEntry {
    Move move = NO_MOVE;
    uint32_t games = 0;
    uint8_t whitePercent = 0;
    uint8_t blackPercent = 0;
};

constexpr int BOOK_MOVES_PER_POSITION = 16;

struct BookPosition {
    uint64_t key = 0;
    uint32_t moveCount = 0;
    BookEntry entries[BOOK_MOVES_PER_POSITION];
};

class OpeningBook {
  public:
    bool load(const std::string& fileName);
    void insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                uint8_t blackPercent);
    bool save(const std::string& fileName);
    // A move drawn with probability proportional to its games, or 0. `random` yields 0..32767.
    Move chooseMove(uint64_t key, int (*random)()) const;

    const std::vector<BookPosition>& positions() const { return positions_; }
    bool empty() const { return positions_.empty(); }

  private:
    std::vector<BookPosition> positions_;
};
