// The pawn structure and its cache. Pawns move seldom, so the search meets the same structure
// over and over: what the pawns of both sides alone decide is worked out once and kept in a
// small table that the searcher owns and hands to the evaluation.
#pragma once

#include <cstdint>
#include <memory>

#include "board/types.h"

// What the pawns alone decide. The blockade of a passed pawn reads the pieces, so it is left to
// the evaluation; the rest of the pawn score is kept for both stages it depends on.
struct PawnStructure {
    Bitboard pawns[2] = {};  // [colour]: the structure this describes
    Bitboard passed[2] = {}; // [colour]: pawns no enemy pawn can stop
    // [endgame][colour]: doubled, isolated and backward pawns and the passed pawns' bonuses
    // (connected ones included), with the stage's passed-pawn table.
    int16_t score[2][2] = {};
    // The most advanced pawn of each colour per file; index file + 1, so that the files beside
    // the board read "none" (-1 for white, 8 for black).
    int8_t whiteFront[10] = {};
    int8_t blackFront[10] = {};
    // [colour][king file]: the shield penalty of the king's file and the files beside it.
    int8_t shield[2][8] = {};
};

// The full analysis of the pawns; exact, and what the cache stores.
void analysePawns(Bitboard white, Bitboard black, PawnStructure& out);

// A direct-mapped table of structures, verified by the two pawn sets themselves, so a hit is
// exact. Allocated once, with the searcher; never while searching.
class PawnCache {
  public:
    static constexpr int INDEX_BITS = 14;

    PawnCache() : entries_(new PawnStructure[std::size_t(1) << INDEX_BITS]) {
        // No position has a pawn on every square: a fresh slot matches nothing.
        for (std::size_t i = 0; i < (std::size_t(1) << INDEX_BITS); ++i)
            entries_[i].pawns[WHITE] = entries_[i].pawns[BLACK] = ~Bitboard(0);
    }

    const PawnStructure& probe(Bitboard white, Bitboard black) {
        PawnStructure& slot = entries_[index(white, black)];
        if (slot.pawns[WHITE] != white || slot.pawns[BLACK] != black)
            analysePawns(white, black, slot);
        return slot;
    }

  private:
    static std::size_t index(Bitboard white, Bitboard black) {
        const uint64_t mixed = (white ^ (black * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
        return std::size_t(mixed >> (64 - INDEX_BITS));
    }

    std::unique_ptr<PawnStructure[]> entries_;
};
