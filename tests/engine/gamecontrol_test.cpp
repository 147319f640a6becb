// Game control: a new game, game moves, undo, takeback and redo, and games far longer than
// the stores were first made for.
#include <gtest/gtest.h>

#include "support/board_test_engine.h"
#include "tools/perft.h"

namespace {

// Limits, searcher state and the game are first moved off their defaults, so a value that
// newGame() fails to reset shows up below. For instance movesToGo goes from 3 back to 40.
TEST(NewGame, StartPositionAndDefaults) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5"));
    engine->limits.limitMode = LimitDepth;
    engine->limits.movesToGo = 3;
    engine->limits.remainingTime[WHITE] = 10.f;
    engine->limits.increment[BLACK] = 5;
    // Any nonzero value would do here: the check after newGame() only wants this slot back at 0.
    engine->searcher.ordering.killerMove2[1] = 77;
    engine->bookEnabled = 0;
    engine->newGame();
    // The same key is expected further down after every move is taken back and after 6000 shuffled
    // half-moves, so it identifies the start position however it was reached.
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    EXPECT_EQ(engine->board.sideToMove, WHITE);
    EXPECT_EQ(engine->board.undoCount, 0u);
    EXPECT_EQ(engine->game.gameRecordLength, 0);
    EXPECT_EQ(engine->game.gameRecordCursor, 0);
    EXPECT_EQ(engine->game.repetitionCount, 0u);
    EXPECT_EQ(engine->bestMove, NO_MOVE);
    EXPECT_EQ(engine->limits.remainingTime[WHITE], 300000.f);
    EXPECT_EQ(engine->limits.remainingTime[BLACK], 300000.f);
    EXPECT_EQ(engine->limits.increment[BLACK], 0);
    EXPECT_EQ(engine->limits.limitMode, LimitClock);
    EXPECT_EQ(engine->limits.movesToGo, 40u);
    EXPECT_EQ(engine->limits.depthLimit, 5u);
    EXPECT_EQ(engine->limits.nodeLimit, 1000000);
    EXPECT_EQ(engine->limits.moveTimeLimit, 5000000u);
    EXPECT_EQ(engine->limits.maxSearchDepth, 64u);
    EXPECT_EQ(engine->searcher.timeControl.pollInterval, 30000u);
    EXPECT_EQ(engine->searcher.ordering.killerMove2[1], 0u);
    // 16 pawn moves and 4 knight moves: the root list has to match the new position, not the one
    // after 1. e4 e5.
    EXPECT_EQ(engine->rootMoveCount, 20u);
    // Left alone by a new game.
    EXPECT_EQ(engine->bookEnabled, 0);
    EXPECT_TRUE(checkBoard(engine->board));
}

TEST(GameMoves, UndoBackToTheStart) {
    auto engine = startedBoardEngine();
    const uint64_t start = engine->board.hashKey;
    ASSERT_TRUE(playMoves(*engine, "e2e4"));
    const uint64_t afterE4 = engine->board.hashKey;
    // bestMove holds the game move just played, so undoing e7e5 must bring this one back, and
    // undoing e2e4 must leave NO_MOVE.
    const Move e4 = engine->bestMove;
    ASSERT_TRUE(playMoves(*engine, "e7e5"));
    EXPECT_EQ(engine->game.gameRecordLength, 2);
    EXPECT_EQ(engine->bestMove, makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush));

    ASSERT_TRUE(engine->undoMove());
    EXPECT_EQ(engine->board.hashKey, afterE4);
    EXPECT_EQ(engine->bestMove, e4);
    EXPECT_EQ(engine->game.gameRecordLength, 1);
    // One repetition entry per half-move still on the board.
    EXPECT_EQ(engine->game.repetitionCount, 1u);
    EXPECT_EQ(engine->rootMoveCount, 20u);
    ASSERT_TRUE(engine->undoMove());
    EXPECT_EQ(engine->board.hashKey, start);
    EXPECT_EQ(engine->bestMove, NO_MOVE);
    EXPECT_FALSE(engine->undoMove());
    EXPECT_EQ(engine->board.undoCount, 0u);
}

TEST(GameMoves, TakeBackAndRedo) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5c6 d7c6"));
    const uint64_t key = engine->board.hashKey;
    const uint32_t repetitions = engine->game.repetitionCount;
    // A copy, not a reference: the take-backs and redos below work on the stack itself.
    const RepetitionEntry last = engine->game.repetitionStack[repetitions - 1];
    ASSERT_TRUE(engine->takeBack());
    ASSERT_TRUE(engine->takeBack());
    // takeBack() moves only the cursor, 8 to 6, and keeps the record for redoMove(); undoMove()
    // shortens the record itself.
    EXPECT_EQ(engine->game.gameRecordLength, 8);
    EXPECT_EQ(engine->game.gameRecordCursor, 6);
    ASSERT_TRUE(engine->redoMove());
    ASSERT_TRUE(engine->redoMove());
    EXPECT_FALSE(engine->redoMove());
    EXPECT_EQ(engine->board.hashKey, key);
    EXPECT_EQ(engine->game.repetitionCount, repetitions);
    EXPECT_EQ(engine->game.repetitionStack[repetitions - 1].key, last.key);
    EXPECT_EQ(engine->game.repetitionStack[repetitions - 1].irreversible, 1); // dxc6 captured
    EXPECT_EQ(engine->bestMove, engine->game.gameRecord[7]);
}

TEST(GameMoves, AMoveAfterATakeBackDropsTheRedoMoves) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5 g1f3"));
    ASSERT_TRUE(engine->takeBack());
    ASSERT_TRUE(engine->takeBack());
    // Only e2e4 is still on the board, so Black is to move. c7c5 takes the second place in the
    // record and the length falls from 3 to 2.
    ASSERT_TRUE(playMoves(*engine, "c7c5"));
    EXPECT_EQ(engine->game.gameRecordLength, 2);
    EXPECT_EQ(engine->game.gameRecordCursor, 2);
    EXPECT_FALSE(engine->redoMove());
}

TEST(GameMoves, UndoAfterTakingEverythingBackHasNothingToUndo) {
    // The record still holds moves but none of them is on the board: undoing must not reach
    // in front of the record.
    auto engine = startedBoardEngine();
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5"));
    ASSERT_TRUE(engine->takeBack());
    ASSERT_TRUE(engine->takeBack());
    EXPECT_FALSE(engine->takeBack());
    EXPECT_FALSE(engine->undoMove());
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    ASSERT_TRUE(engine->redoMove());
    // The redo puts e2e4 back with e7e5 still ahead of the cursor. Undoing then drops both, so the
    // length goes from 2 to 0, not to 1.
    ASSERT_TRUE(engine->undoMove());
    EXPECT_EQ(engine->game.gameRecordLength, 0);
}

// Room for the deepest search on top of the game, as the search relies on.
void expectSearchRoom(const ChessBoard& engine) {
    // Both stacks need free entries beyond those the game uses, because a search pushes on top of
    // them. The game record needs to hold only the game.
    EXPECT_GE(engine.board.undoStack.size(), engine.board.undoCount + SEARCH_UNDO_ROOM);
    EXPECT_GE(engine.game.repetitionStack.size(), engine.game.repetitionCount + SEARCH_UNDO_ROOM);
    EXPECT_GE(engine.game.gameRecord.size(), size_t(engine.game.gameRecordLength));
}

TEST(LongGames, SixThousandHalfMovesOfCoordinateMovesThenPerft) {
    auto engine = startedBoardEngine();
    // Four half-moves bring both knights home, so 6000 of them are 1500 full rounds and end on the
    // start position.
    const char* shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int ply = 0; ply < 6000; ++ply) {
        ASSERT_TRUE(engine->playCoordinateMove(shuffle[ply % 4])) << ply;
        // 997 leaves remainder 1 when divided by 4, so successive checks fall on different moves
        // of the round.
        if (ply % 997 == 0) expectSearchRoom(*engine);
    }
    expectSearchRoom(*engine);
    EXPECT_EQ(engine->game.gameRecordLength, 6000);
    EXPECT_EQ(engine->board.undoCount, 6000u);
    EXPECT_EQ(engine->game.repetitionCount, 6000u);
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    EXPECT_EQ(perftCount(*engine, 3, 0), 8902u);
    // 100 undos are 25 whole rounds, so the start position is on the board again with 5900
    // half-moves recorded.
    for (int ply = 0; ply < 100; ++ply) ASSERT_TRUE(engine->undoMove());
    ASSERT_TRUE(engine->takeBack());
    ASSERT_TRUE(engine->redoMove());
    expectSearchRoom(*engine);
}

TEST(LongGames, GameMovesMadeByTheEngineItself) {
    // The search plays its own move with makeMove and records it with playGameMove.
    auto engine = startedBoardEngine();
    const int from[4] = {B1, B8, C3, C6};
    const int to[4] = {C3, C6, B1, B8};
    for (int ply = 0; ply < 6000; ++ply) {
        const Move m = findRootMove(*engine, from[ply % 4], to[ply % 4]);
        ASSERT_NE(m, NO_MOVE);
        ASSERT_EQ(makeMove(engine->board, m), 1);
        engine->playGameMove(m);
        // findRootMove() picks from the root list, so the list must be rebuilt for the other side
        // before the next pass.
        engine->generateRootMoves();
    }
    expectSearchRoom(*engine);
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    EXPECT_EQ(perftStatistics(*engine, 3).nodes, 8902u);
}

} // namespace
