// Reading FEN: which texts are accepted and which rejected, the fields an accepted text sets,
// and that a rejected text leaves the engine exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/board_test_engine.h"

namespace {

// Two tests walk the same table of these rows: one checks the verdict of each row, the other takes
// just the rejected rows and checks that nothing in the engine moved.
struct FenCase {
    const char* text;
    // True expects setupFromFen to return 1, false expects 0.
    bool accepted;
};

// Several rows mark a limit from both sides, so keep both when a rule changes. A text that ends at
// the en-passant dash fails, while the same text with one more blank passes. A run of 30 digits
// passes and one of 31 fails.
const FenCase fenCases[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true},
    {"8/8/8/8/8/8/8/8 w - - 0 1", true},                             // empty board, no kings
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", false}, // ends after the ep field
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - ", true}, // one blank more is enough
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - bm Qd1; id \"x\";", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 ", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1x", true},
    {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // nine squares
    {"rnbqkbnr/pppppppp/8p/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // 8 then a letter
    {"rnbqkbnr/pppppppp/44p/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/RNBQKBNR w KQkq - 0 1", false}, // seven ranks
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - 0 1", false},
    {"rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // digit 9
    {"rnbqkbnr/pppppppp/0/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1", false},  // no such piece
    {"rnbqkbnr/pppppppp/8/8/8/P7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // nine white pawns
    {"rnbqkbnr/pppppppp/8/8/8/K7/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false}, // two white kings
    {"nnnnnnnn/nn6/8/8/8/8/8/K6k w - - 0 1", false},                      // ten knights
    {"qqqqqqqq/q7/8/8/8/8/8/K6k w - - 0 1", true},                        // nine queens
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR W KQkq - 0 1", false},  // side in capitals
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w  KQkq - 0 1", false}, // two blanks, then K
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkqKQ - 0 1", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w -K - 0 1", true},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KX - 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 3 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq i3 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e33 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq ee 0 1", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq 0123456789012345678901234567890 1",
     false}, // 31 digits
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 012345678901234567890123456789 1",
     true}, // 30 digits
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 0123456789012345678901234567890",
     false},
    {"", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", false},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq", false},
    {" rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", false},
};

TEST(Fen, AcceptsAndRejects) {
    // One engine reads all the rows, so each text arrives on top of the position left by the last
    // accepted one. The verdict must not depend on that position.
    auto engine = startedBoardEngine();
    // The quotes around the text in the failure message make the empty row and the rows with a
    // leading or trailing blank recognisable.
    for (const FenCase& c : fenCases)
        EXPECT_EQ(engine->setupFromFen(c.text), c.accepted ? 1 : 0) << '"' << c.text << '"';
}

// The board part is the same for each row, so a tail has to begin with the blank that ends the
// board field.
struct FieldCase {
    const char* tail; // the fields after the board of the start position
    // The rights are a set of bits, so naming one twice changes nothing: KQkqKQ still gives 15,
    // which is all four.
    int castle;
    // Files count from one, so a is 1, e is 5, h is 8, and 0 means no en-passant file. The rank is
    // not kept: e3, e6 and a bare e all give 5.
    int epFile;
    // The counter wraps at 256, so 300 is stored as 300 - 256 = 44 and 256 as 0. A number counts
    // only when a blank follows it: "12 " gives 12, but "12" at the end of the text gives 0.
    int fifty;
};

TEST(Fen, FieldsAfterTheBoard) {
    const FieldCase cases[] = {
        {" w KQkq - 0 1", 15, 0, 0},
        {" w - - 0 1", 0, 0, 0},
        {" w Kq - 0 1", WhiteKingSide | BlackQueenSide, 0, 0},
        {" w KQkqKQ - 0 1", 15, 0, 0},
        {" w -K - 0 1", WhiteKingSide, 0, 0},
        {" w  e3 0 1", 0, 5, 0}, // an empty castling field
        {" w - e3 0 1", 0, 5, 0},
        {" w - e6 0 1", 0, 5, 0},
        {" w - e 0 1", 0, 5, 0},
        {" w - a3 0 1", 0, 1, 0},
        {" w - h6 0 1", 0, 8, 0},
        {" w - e- 0 1", 0, 0, 0}, // a "-" anywhere in the field means none
        {" w - e3- 0 1", 0, 0, 0},
        {" w -  0 1", 0, 0, 0},     // an empty en-passant field means none
        {" w - - 300 1", 0, 0, 44}, // the clock modulo 256
        {" w - - 12", 0, 0, 0},     // digits that end the text are not taken
        {" w - - 12x 5", 0, 0, 0},  // nor digits followed by another character
        {" w - - 12 ", 0, 0, 12},
        {" w - - 99 1", 0, 0, 99},
        {" w - - 255 1", 0, 0, 255},
        {" w - - 256 1", 0, 0, 0},
        {" w - - 00000000000000000000000000007 1", 0, 0, 7},
    };
    // Sharing the engine also tests the reset of each field. The row with clock 300 leaves 44
    // behind, and the next row, whose digits are not taken, must still come out as 0.
    auto engine = startedBoardEngine();
    for (const FieldCase& c : cases) {
        const std::string fen = std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR") + c.tail;
        // This has to stop the test, because a rejected text leaves the board alone and the checks
        // below would then compare the fields of the row before.
        ASSERT_TRUE(engine->setupFromFen(fen.c_str())) << fen;
        EXPECT_EQ(engine->board.castleRights, c.castle) << fen;
        EXPECT_EQ(engine->board.epFile, c.epFile) << fen;
        EXPECT_EQ(engine->board.fiftyCounter, c.fifty) << fen;
        // The key must agree with one computed from the finished board, whatever mix of castling
        // rights and en-passant file the tail set.
        EXPECT_EQ(engine->board.hashKey, computeKey(engine->board)) << fen;
    }
}

TEST(Fen, StartPositionMatchesANewGame) {
    auto fresh = startedBoardEngine();
    auto engine = startedBoardEngine();
    // Three plies are played first so that the set-up has something to clear away. On an untouched
    // engine the comparison with a new game would pass even if the set-up did nothing.
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5 g1f3"));
    ASSERT_TRUE(engine->setupFromFen(START_FEN));
    const BoardState& a = fresh->board;
    const BoardState& b = engine->board;
    // The sizes are those of whole arrays, so the boards of both colours and all piece types are
    // compared at once.
    EXPECT_EQ(std::memcmp(a.bbPiece, b.bbPiece, sizeof a.bbPiece), 0);
    EXPECT_EQ(std::memcmp(a.pieceAt, b.pieceAt, sizeof a.pieceAt), 0);
    EXPECT_EQ(a.bb45L, b.bb45L);
    EXPECT_EQ(a.hashKey, b.hashKey);
    EXPECT_EQ(a.material[WHITE], b.material[WHITE]);
    EXPECT_EQ(a.phase, b.phase);
    EXPECT_EQ(b.undoCount, 0u);
    EXPECT_EQ(b.sideToMove, WHITE);
    // The root list must belong to the new position too. Before the set-up it was black's list
    // after g1f3.
    EXPECT_EQ(fresh->rootMoveCount, engine->rootMoveCount);
    EXPECT_EQ(engine->game.gameRecordLength, 0);
    EXPECT_EQ(engine->game.repetitionCount, 0u);
    EXPECT_EQ(engine->bestMove, NO_MOVE);
}

TEST(Fen, SetUpClearsTheHistory) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5"));
    // Nonzero marks are planted in the move-ordering tables. Without them the zeros expected below
    // could simply be entries that were never written.
    engine->searcher.ordering.history[WHITE][E2][E4] = 99;
    engine->searcher.ordering.killerMove1[3] = 1234;
    ASSERT_TRUE(engine->setupFromFen(KIWIPETE_FEN));
    EXPECT_EQ(engine->game.gameRecordLength, 0);
    EXPECT_EQ(engine->game.gameRecordCursor, 0);
    EXPECT_EQ(engine->game.repetitionCount, 0u);
    EXPECT_EQ(engine->board.undoCount, 0u);
    EXPECT_EQ(engine->bestMove, NO_MOVE);
    EXPECT_EQ(engine->searcher.ordering.history[WHITE][E2][E4], 0);
    EXPECT_EQ(engine->searcher.ordering.killerMove1[3], 0u);
    // Kiwipete has 48 moves, so this count shows that the list was generated again for the new
    // board.
    EXPECT_EQ(engine->rootMoveCount, 48u);
    EXPECT_EQ(engine->board.inCheck, 0);
    // In check: the root list holds the evasions.
    ASSERT_TRUE(engine->setupFromFen(CHECKS_FEN));
    EXPECT_EQ(engine->board.inCheck, 1);
}

TEST(Fen, RejectedTextLeavesEverythingAsItWas) {
    auto engine = startedBoardEngine();
    // Three plies give the game record and the undo stack a length of 3 each, so a reset to zero
    // by a rejected text would be noticed.
    ASSERT_TRUE(playMoves(*engine, "e2e4 e7e5 g1f3"));
    const uint64_t key = engine->board.hashKey;
    const uint32_t count = engine->rootMoveCount;
    // The whole array is saved, not just the first rootMoveCount entries. A rejected text may
    // therefore not write even to the unused tail of the list.
    MoveEntry roots[MAX_MOVES];
    std::memcpy(roots, engine->rootMoves, sizeof roots);
    const Move best = engine->bestMove;
    for (const FenCase& c : fenCases) {
        if (c.accepted) continue;
        // If a text were accepted here, the position would be replaced and all later rows would
        // fail for the wrong reason, so the test stops at once.
        ASSERT_EQ(engine->setupFromFen(c.text), 0) << c.text;
        EXPECT_EQ(engine->board.hashKey, key);
        EXPECT_EQ(engine->rootMoveCount, count);
        EXPECT_EQ(std::memcmp(engine->rootMoves, roots, sizeof roots), 0);
        EXPECT_EQ(engine->game.gameRecordLength, 3);
        EXPECT_EQ(engine->board.undoCount, 3u);
        EXPECT_EQ(engine->bestMove, best);
        EXPECT_TRUE(checkBoard(engine->board));
    }
}

TEST(Fen, KinglessSetUpKeepsTheOldKingSquare) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen("8/8/8/8/8/8/8/8 w - - 0 1"));
    // An empty board offers no king to take a square from, so the squares of the start position,
    // E1 and E8, remain. Code that reads kingSquare cannot take it as proof that a king stands
    // there.
    EXPECT_EQ(engine->board.kingSquare[WHITE], E1);
    EXPECT_EQ(engine->board.kingSquare[BLACK], E8);
    EXPECT_EQ(engine->rootMoveCount, 0u);
    // With no pieces the phase is 0, and stageOfPhase(0) is 3.
    EXPECT_EQ(engine->board.gameStage, 3);
}

} // namespace
