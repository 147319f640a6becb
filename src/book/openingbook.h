// The opening book: for positions named by their Zobrist key, up to sixteen moves played there
// in a collection of games, with game counts and win shares. Read from and written to the
// binary book file; asked by the root of the search early in a game.
//
// Book file, little-endian, no padding:
//   "BOOK", version (u32, 0x00010001), position count N (u32),
//   N times: key (u64), move count M (u32), M times: move (u32), games (u32),
//            white % (u8), black % (u8).
// A saved file lists the positions by key (unsigned, ascending) and each position's moves by
// games (descending); the move choice relies on the key order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/types.h"

struct BookEntry {
    Move move = NO_MOVE;
    uint32_t games = 0;
    uint8_t whitePercent = 0;
    uint8_t blackPercent = 0;
};

constexpr int BOOK_MOVES_PER_POSITION = 16;
constexpr uint32_t BOOK_VERSION = 0x00010001;
constexpr int BOOK_HEADER_BYTES = 12;
constexpr int BOOK_POSITION_BYTES = 12; // key and move count
constexpr int BOOK_MOVE_BYTES = 10;

struct BookPosition {
    uint64_t key = 0;
    uint32_t moveCount = 0;
    BookEntry entries[BOOK_MOVES_PER_POSITION];
};

class OpeningBook {
  public:
    // Adds the positions and moves of a book file to the table (nothing is cleared first).
    // False, with the table untouched, when the file cannot be opened, does not start with
    // "BOOK", or is not exactly as long as its counts say (a truncated or damaged file).
    bool load(const std::string& fileName);
    // The first entry of a key and move keeps its counts; a seventeenth move is dropped.
    void insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                uint8_t blackPercent);
    // Sorts the table (positions by key, moves by games) and writes it. False when the file
    // cannot be written.
    bool save(const std::string& fileName);
    // A move of the position drawn with probability proportional to its games, or 0 when the
    // book has none. `random` yields 0..32767; two draws are taken per entry.
    Move chooseMove(uint64_t key, const std::function<int()>& random) const;

    const std::vector<BookPosition>& positions() const { return positions_; }
    const BookPosition* find(uint64_t key) const;
    bool empty() const { return positions_.empty(); }
    void clear();

  private:
    const BookPosition* searchByKey(uint64_t key) const;
    void rebuildIndex();

    // In first-insert order (file order after a load) until save sorts it.
    std::vector<BookPosition> positions_;
    // key -> index into positions_, so that building and loading do not scan the table.
    std::unordered_map<uint64_t, uint32_t> index_;
    // Whether positions_ is in ascending key order, as a saved file leaves it; the move
    // choice can then binary-search it.
    bool keyOrdered_ = true;
};
