// A book file that answers the start position with a4 only, a move the search would never
// pick: a test sees from the move whether the book or the search chose it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/chessboard.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "support/enginepipe.h"

inline void writeA4Book(ScratchDir& dir, const std::string& name) {
    Shell shell(0, dir.path() + "/none.ini");
    ChessBoardUCI& engine = shell.createEngine(false);
    OpeningBook book;
    book.insert(engine.board.hashKey, makeMoveWord(A2, A4, PAWN, 0, 0, MoveDoublePush), 10, 50, 50);
    ASSERT_TRUE(book.save(dir.track(name)));
}
