// The words of a UCI go line turned into the limits of one search: a pure reading of the
// text, the position's legal moves given for searchmoves.
#pragma once

#include <cstddef>
#include <cstdint>

#include <functional>

#include "board/types.h"
#include "search/limits.h"

// A move word is never longer than five characters; keeping a few more is enough for the
// move reader to see that a longer word is no move.
constexpr size_t MOVE_WORD_MAX = 8;

// The blank-ended word at `text`, cut to what a move word can be; returns its full length.
size_t copyMoveWord(const char* text, char (&word)[MOVE_WORD_MAX]);

// The limits and clocks of a go line laid over those of the last go: movesToGo 0, no mate
// sought, every root move; then each parameter in turn. Every limit word applies (depth,
// nodes, movetime, the clock words, infinite): the search ends at the first limit reached,
// and the last limit word is the limit mode. A line without a limit word keeps the last go's
// limits, except that `mate N` alone searches to the depth of such a mate. `searchmoves` takes
// the legal moves that follow it, each once, as `legalMove` finds them in the position (NO_MOVE
// for squares that make no legal move). True when the line asks to ponder.
using MoveLookup = std::function<Move(int from, int to, int promotion)>;
bool readGoWords(SearchLimits& limits, const MoveLookup& legalMove, const char* line);
