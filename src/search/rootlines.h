// The lines of a search of several lines (MultiPV): the best lines of the last iteration that
// found them, best first, and the root moves the running iteration has already given a line,
// which the search of the next line passes over.
#pragma once

#include <cstdint>

#include "board/types.h"
#include "search/searchroot.h"

class RootLines {
  public:
    SearchPv& operator[](uint32_t k) { return lines_[k]; }
    const SearchPv& operator[](uint32_t k) const { return lines_[k]; }
    // Lines of the last iteration that found them.
    uint32_t count() const { return count_; }
    // A new search: no lines, nothing passed over.
    void clear() {
        count_ = 0;
        taken_ = 0;
    }

    // The first move of a line just found; the next lines pass over it.
    void take(Move move) { takenMoves_[taken_++] = move; }
    bool taken(Move move) const {
        for (uint32_t i = 0; i < taken_; ++i)
            if (takenMoves_[i] == move) return true;
        return false;
    }
    // The iteration found `found` lines: they become the lines, best first, and every root
    // move is searched again. A later line can come out above an earlier one only where the
    // search is unstable (the table, the other windows); then the better line leads.
    void finishIteration(uint32_t found) {
        taken_ = 0;
        count_ = found;
        for (uint32_t i = 1; i < count_; ++i)
            for (uint32_t j = i; j > 0 && lines_[j].scores[0] > lines_[j - 1].scores[0]; --j) {
                const SearchPv swap = lines_[j];
                lines_[j] = lines_[j - 1];
                lines_[j - 1] = swap;
            }
    }

  private:
    SearchPv lines_[MAX_LINES];
    uint32_t count_ = 0;
    Move takenMoves_[MAX_LINES] = {};
    uint32_t taken_ = 0;
};
