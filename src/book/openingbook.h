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
// In memory the book is one flat array of 16-byte moves (key, move word, games), a position's
// moves side by side in the order they came, and beside it the two win shares of each move
// (2 bytes). A position is the run of moves with its key: nothing else is stored for it. A
// book read from a saved file is in key order and is searched by bisection; a table whose
// positions came in another order keeps that order and a list of its positions by key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "board/types.h"

struct BookEntry {
    Move move = NO_MOVE;
    uint32_t games = 0;
    uint8_t whitePercent = 0;
    uint8_t blackPercent = 0;
};

// One move of a position as the table stores it.
struct BookMoveSlot {
    uint64_t key = 0;
    Move move = NO_MOVE;
    uint32_t games = 0;
};
static_assert(sizeof(BookMoveSlot) == 16, "a book move is 16 bytes");

struct BookWinShares {
    uint8_t white = 0;
    uint8_t black = 0;
};

// One move to insert: what a move record of the book file holds, with its position's key.
struct BookRecord {
    uint64_t key = 0;
    BookEntry entry;
};

constexpr int BOOK_MOVES_PER_POSITION = 16;
constexpr uint32_t BOOK_VERSION = 0x00010001;
constexpr int BOOK_HEADER_BYTES = 12;
constexpr int BOOK_POSITION_BYTES = 12; // key and move count
constexpr int BOOK_MOVE_BYTES = 10;

// The moves of one position, read in place from the table.
class BookEntries {
  public:
    BookEntries() = default;
    BookEntries(const BookMoveSlot* moves, const BookWinShares* shares)
        : moves_(moves), shares_(shares) {}
    BookEntry operator[](size_t i) const {
        return BookEntry{moves_[i].move, moves_[i].games, shares_[i].white, shares_[i].black};
    }

  private:
    const BookMoveSlot* moves_ = nullptr;
    const BookWinShares* shares_ = nullptr;
};

// A position of the book: a view of its moves, valid while the book that holds them lives
// and is not changed.
struct BookPosition {
    uint64_t key = 0;
    uint32_t moveCount = 0;
    BookEntries entries;
};

class OpeningBook {
  public:
    // The positions in table order, each the run of moves with its key.
    class Positions {
      public:
        class Iterator {
          public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = BookPosition;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = BookPosition;

            Iterator(const OpeningBook& book, size_t at) : book_(&book), at_(at) {}
            BookPosition operator*() const { return book_->positionAt(at_); }
            Iterator& operator++() {
                at_ += book_->positionAt(at_).moveCount;
                return *this;
            }
            bool operator==(const Iterator& other) const { return at_ == other.at_; }
            bool operator!=(const Iterator& other) const { return at_ != other.at_; }

          private:
            const OpeningBook* book_;
            size_t at_;
        };

        explicit Positions(const OpeningBook& book) : book_(book) {}
        Iterator begin() const { return Iterator(book_, 0); }
        Iterator end() const { return Iterator(book_, book_.moves_.size()); }
        size_t size() const { return book_.positionCount_; }
        bool empty() const { return size() == 0; }

      private:
        const OpeningBook& book_;
    };

    // Adds the positions and moves of a book file to the table (nothing is cleared first).
    // False, with the table untouched, when the file cannot be opened, does not start with
    // "BOOK", or ends before its counts say (a truncated or damaged file). Bytes after the last
    // record the counts describe are not read.
    bool load(const std::string& fileName);
    // The first entry of a key and move keeps its counts; a seventeenth move is dropped.
    // A move for the last position, or for a new one above every key of a table in key order,
    // is appended; any other rebuilds the whole table (many moves in no particular order are
    // inserted with insertAll).
    void insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                uint8_t blackPercent);
    // The same table as inserting the records one by one in their order, built with one sort.
    void insertAll(const std::vector<BookRecord>& records);
    // Sorts the table (positions by key, moves by games) and writes it. False when the file
    // cannot be written.
    bool save(const std::string& fileName);
    // A move of the position drawn with probability proportional to its games, or 0 when the
    // book has none. `random` yields 0..32767; two draws are taken per entry.
    Move chooseMove(uint64_t key, const std::function<int()>& random) const;

    Positions positions() const { return Positions(*this); }
    std::optional<BookPosition> find(uint64_t key) const;
    bool empty() const { return moves_.empty(); }
    void clear();
    // The memory the table holds, for a caller that must keep the whole program within a
    // budget.
    size_t memoryBytes() const {
        return moves_.capacity() * sizeof(BookMoveSlot) +
               shares_.capacity() * sizeof(BookWinShares) + byKey_.capacity() * sizeof(size_t);
    }

  private:
    BookPosition positionAt(size_t first) const;
    size_t runLength(size_t first) const;
    bool appendInOrder(uint64_t key, const BookEntry& entry);
    void appendMove(uint64_t key, const BookEntry& entry);
    void sortByKeyAndGames();
    std::vector<BookRecord> records() const;

    // Every position's moves side by side, positions in first-insert order (for a loaded
    // file, the file's order) until save sorts them by key.
    std::vector<BookMoveSlot> moves_;
    std::vector<BookWinShares> shares_; // beside moves_, one for each move
    size_t positionCount_ = 0;
    // Whether the positions are in ascending key order, as a saved file leaves them; the
    // lookup then bisects moves_ itself.
    bool keyOrdered_ = true;
    // Otherwise: where each position starts in moves_, in ascending key order.
    std::vector<size_t> byKey_;
};
