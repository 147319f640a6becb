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
//
// In memory the book is two flat arrays: the positions (key, move count and where its moves
// are, 24 bytes each) and the moves of all positions (12 bytes each), each position's moves
// side by side. A loaded saved file is in key order and is searched by bisection; no index is
// built for it.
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
    // The position's moves, held by the book that holds the position; valid while that book
    // lives and is not changed.
    const BookEntry* entries = nullptr;
};

class OpeningBook {
  public:
    OpeningBook() = default;
    // Positions point into the book's own move storage, so a book is moved, never copied.
    OpeningBook(const OpeningBook&) = delete;
    OpeningBook& operator=(const OpeningBook&) = delete;
    OpeningBook(OpeningBook&&) = default;
    OpeningBook& operator=(OpeningBook&&) = default;

    // Adds the positions and moves of a book file to the table (nothing is cleared first).
    // False, with the table untouched, when the file cannot be opened, does not start with
    // "BOOK", or ends before its counts say (a truncated or damaged file). Bytes after the last
    // record the counts describe are not read.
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
    BookPosition& positionFor(uint64_t key);
    void appendEntry(BookPosition& position, const BookEntry& entry);
    void makeRoom(uint64_t positions, uint64_t entries);
    void mergeFrom(const OpeningBook& other);

    // In first-insert order (file order after a load) until save sorts it.
    std::vector<BookPosition> positions_;
    // The moves of every position, in blocks that never grow past the size they were made
    // with, so that a position's pointer stays valid while moves are added. A position's
    // moves are side by side: one that gains a move while it is not the last one stored is
    // copied to the end (save packs the moves again).
    std::vector<std::vector<BookEntry>> entryBlocks_;
    // key -> index into positions_, kept only while positions_ is not in key order (a book
    // being built, or two books loaded one after the other).
    std::unordered_map<uint64_t, uint32_t> index_;
    // Whether positions_ is in ascending key order, as a saved file leaves it; the lookup can
    // then binary-search it.
    bool keyOrdered_ = true;
};
