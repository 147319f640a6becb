// Opening books in the polyglot format, the one GUIs ship as .bin files: a sorted array of
// 16-byte big-endian entries
//   key (u64, the polyglot key of the position), move (u16), weight (u16), learn (u32),
// one entry per book move, a position's moves side by side because the entries are sorted by
// key. The key is computed from the position with the format's own 781 published numbers
// (book/polyglotrandom.h), apart from Tarvok's Zobrist keys. The move packs the to-square
// (bits 0-5), the from-square (6-11) and a promotion piece (12-14: 0 none, 1 knight, 2
// bishop, 3 rook, 4 queen); castling is written as the king taking its own rook (e1h1, e1a1,
// e8h8, e8a8). The learn field is kept by some programs for their own use and plays no part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/boardstate.h"
#include "board/random.h"

constexpr int POLYGLOT_ENTRY_BYTES = 16;

struct PolyglotEntry {
    uint64_t key = 0;
    uint16_t move = 0;
    uint16_t weight = 0;
};

// A polyglot move in Tarvok's terms: the squares the king or piece really travels (castling
// given as the king's two-square move) and the promotion piece type, 0 for none.
struct PolyglotMove {
    int from = 0;
    int to = 0;
    int promotion = 0;
};

// The position's polyglot key. An en-passant file counts only when a pawn of the side to move
// stands beside the pawn that has just advanced two squares, whether or not the capture is
// legal, as the format lays down.
uint64_t polyglotKey(const BoardState& board);

// The move of a book entry in this position: the king's castling moves are given as its
// two-square moves; anything else as stored.
PolyglotMove decodePolyglotMove(uint16_t move, const BoardState& board);

// The one of `count` weights chosen with a chance of its share of their sum, given 64 random
// bits; `count` when every weight is 0 (such moves are kept in a book to be known, not to be
// played).
size_t chooseByWeight(const uint32_t* weights, size_t count, uint64_t draw);

class PolyglotBook {
  public:
    // The entries of one position, in the file's order.
    struct Moves {
        const PolyglotEntry* first = nullptr;
        size_t count = 0;
        const PolyglotEntry* begin() const { return first; }
        const PolyglotEntry* end() const { return first + count; }
    };

    // Reads a whole book file, replacing what the book held. Null when it was read; otherwise
    // why it was refused (the book is then empty): the file cannot be opened, is empty, holds
    // entries that cannot be polyglot moves, ends inside an entry, or is not sorted by key.
    const char* load(const std::string& fileName);
    Moves find(uint64_t key) const;
    bool empty() const { return entries_.empty(); }
    size_t positionCount() const { return positionCount_; }
    // The memory the entries hold, for a caller that must keep the whole program within a
    // budget.
    size_t memoryBytes() const { return entries_.capacity() * sizeof(PolyglotEntry); }
    void clear();

    // 64 random bits for the choice of a move. Each book has its own generator, seeded
    // from the clock when the file is read, so that moves asked for within one second (book
    // moves come at once) still vary; a test seeds it to repeat a choice.
    uint64_t draw() { return random_.next(); }
    void seed(uint64_t value) { random_.seed(value); }

  private:
    std::vector<PolyglotEntry> entries_;
    size_t positionCount_ = 0;
    SplitMix64 random_;
};
