// A book file that answers the start position with a4 only, a move the search would never
// pick: a test sees from the move whether the book or the search chose it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/silentengine.h"
#include "support/enginepipe.h"

inline void writeA4Book(ScratchDir& dir, const std::string& name) {
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    engine->newGame();
    OpeningBook book;
    book.insert(engine->board.hashKey, makeMoveWord(A2, A4, PAWN, 0, 0, MoveDoublePush), 10, 50,
                50);
    ASSERT_TRUE(book.save(dir.track(name)));
}
