// Building a book from PGN with the engine: the counts and percentages each book move gets,
// the minimum-games filter, and lines whose moves cannot all be played; and the checked book
// move the root of the search plays.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>

#include "book/bookbuilder.h"
#include "engine/chessboard.h"
#include "engine/silentengine.h"

namespace {

class BookEngine : public SilentEngine {
  public:
    BookEngine() { newGame(); }
};

std::string coordinates(Move move) {
    std::string text;
    for (int square : {moveFrom(move), moveTo(move)}) {
        text += char('a' + fileOf(square));
        text += char('1' + rankOf(square));
    }
    if (movePromotion(move) != NO_PIECE) text += " nbrq"[movePromotion(move) - 1];
    return text;
}

class BookBuildTest : public ::testing::Test {
  protected:
    void TearDown() override {
        std::remove(pgnPath.c_str());
        std::remove(bookPath.c_str());
    }

    bool build(const std::string& pgn, int plies, int minGames) {
        std::ofstream(pgnPath, std::ios::binary) << pgn;
        return engine.buildBook(pgnPath, bookPath, plies, minGames, &report);
    }

    // The key of the position after these coordinate moves from the start.
    uint64_t keyAfter(std::initializer_list<const char*> moves) {
        engine.newGame();
        for (const char* move : moves) EXPECT_TRUE(engine.playCoordinateMove(move)) << move;
        const uint64_t key = engine.board.hashKey;
        engine.newGame();
        return key;
    }

    // "e2e4 3 33 33" for each move of the position, in book order; "" when it is not there.
    std::string movesAt(uint64_t key) const {
        const BookPosition* position = engine.openingBook.find(key);
        if (!position) return "";
        std::string text;
        for (uint32_t i = 0; i < position->moveCount; ++i) {
            const BookEntry& e = position->entries[i];
            if (i > 0) text += ", ";
            text += coordinates(e.move) + " " + std::to_string(e.games) + " " +
                    std::to_string(e.whitePercent) + " " + std::to_string(e.blackPercent);
        }
        return text;
    }

    BookEngine engine;
    BookBuildReport report;
    std::string pgnPath = std::string("book_build_") +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pgn";
    std::string bookPath = pgnPath + ".bin";
};

const char* THREE_GAMES = "[Result \"1-0\"]\n1. e4 e5 2. Nf3 Nc6 1-0\n"
                          "[Result \"1/2-1/2\"]\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n"
                          "[Result \"0-1\"]\n1. e4 c5 2. Nf3 d6 0-1\n";

TEST_F(BookBuildTest, ThreeGamesGiveTheirCountsAndPercentages) {
    ASSERT_TRUE(build(THREE_GAMES, 2, 1));
    EXPECT_EQ(keyAfter({}), 0xBD29F4E08DE3216Aull);
    EXPECT_EQ(movesAt(keyAfter({})), "e2e4 3 33 33");
    EXPECT_EQ(movesAt(keyAfter({"e2e4"})), "e7e5 2 50 0, c7c5 1 0 100");
    EXPECT_EQ(engine.openingBook.positions().size(), 2u);
    EXPECT_EQ(report.linesKept, 3u);
    EXPECT_EQ(report.positions, 2u);
    EXPECT_EQ(report.moves, 3u);

    // The file holds the same book, and the engine is back at a new game.
    OpeningBook loaded;
    ASSERT_TRUE(loaded.load(bookPath));
    EXPECT_EQ(loaded.positions().size(), 2u);
    EXPECT_EQ(engine.board.hashKey, 0xBD29F4E08DE3216Aull);
    EXPECT_EQ(engine.game.gameRecordLength, 0);
}

TEST_F(BookBuildTest, LinesWithFewerGamesThanTheMinimumAreLeftOut) {
    ASSERT_TRUE(build(THREE_GAMES, 2, 3));
    EXPECT_EQ(movesAt(keyAfter({})), "e2e4 3 33 33");
    EXPECT_EQ(movesAt(keyAfter({"e2e4"})), "");
    EXPECT_EQ(engine.openingBook.positions().size(), 1u);
    EXPECT_EQ(report.linesKept, 1u);
}

TEST_F(BookBuildTest, AnnotationsDoNotChangeTheBook) {
    ASSERT_TRUE(build("[Result \"1-0\"]\n1. e4 {a {nested} comment} e5 (1... c5 2. Nf3 (2. c3)) "
                      "$1 2. Nf3 $14 Nc6 1-0\n[Event \"no result tag\"]\n1. e4 e5 2. Nf3 Nc6 *\n",
                      4, 1));
    EXPECT_EQ(movesAt(keyAfter({})), "e2e4 2 50 0");
    EXPECT_EQ(movesAt(keyAfter({"e2e4"})), "e7e5 2 50 0");
    EXPECT_EQ(movesAt(keyAfter({"e2e4", "e7e5"})), "g1f3 2 50 0");
    EXPECT_EQ(movesAt(keyAfter({"e2e4", "e7e5", "g1f3"})), "b8c6 2 50 0");
    EXPECT_EQ(engine.openingBook.positions().size(), 4u);
}

TEST_F(BookBuildTest, APositionReachedTwiceKeepsTheCountsOfTheOrderMetFirst) {
    ASSERT_TRUE(build("[Result \"1-0\"]\n1. Nf3 Nf6 2. Nc3 d5 1-0\n"
                      "[Result \"0-1\"]\n1. Nc3 Nf6 2. Nf3 d5 0-1\n"
                      "[Result \"0-1\"]\n1. Nc3 Nf6 2. Nf3 d5 0-1\n",
                      4, 1));
    // After 1. Nf3 Nf6 2. Nc3 and 1. Nc3 Nf6 2. Nf3 the same position is on the board.
    const uint64_t transposed = keyAfter({"g1f3", "g8f6", "b1c3"});
    EXPECT_EQ(transposed, keyAfter({"b1c3", "g8f6", "g1f3"}));
    EXPECT_EQ(movesAt(transposed), "d7d5 1 100 0");
}

TEST_F(BookBuildTest, KeepsTheMovesTheBookHeldBefore) {
    engine.openingBook.insert(0x1234, makeMoveWord(E2, E4, PAWN), 9, 1, 2);
    ASSERT_TRUE(build(THREE_GAMES, 1, 1));
    EXPECT_NE(engine.openingBook.find(0x1234), nullptr);
    EXPECT_EQ(engine.openingBook.positions().size(), 2u);
}

TEST_F(BookBuildTest, FailsOnlyWhenThePgnCannotBeRead) {
    EXPECT_FALSE(engine.buildBook("no_such_games.pgn", bookPath, 4, 1));
    // A folder opens for reading on Linux; its read error must not pass for an empty collection.
    EXPECT_FALSE(engine.buildBook(".", bookPath, 4, 1));
    EXPECT_FALSE(std::ifstream(bookPath).good());
    ASSERT_TRUE(build("", 4, 1));
    OpeningBook loaded;
    EXPECT_TRUE(loaded.load(bookPath));
    EXPECT_TRUE(loaded.empty());
}

// Lines the book builder meets in real games, and the moves that must or must not come of
// them. The last move of each line is looked for in the position the moves before it reach.
struct ReadCase {
    const char* name;
    const char* movetext;
    std::initializer_list<const char*> before; // coordinate moves up to the last position
    const char* expected; // the book there ("" when the line must stop before it)
};

const ReadCase readCases[] = {
    {"a knight pinned on c6 leaves Ne7 to the g8 knight",
     "1. e4 e5 2. Nf3 Nc6 3. Bb5 d6 4. d4 Ne7",
     {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "d7d6", "d2d4"},
     "g8e7 1 0 0"},
    {"castling with a check sign",
     "1. f4 e5 2. fxe5 f6 3. Nh3 fxe5 4. e3 Kf7 5. Be2 Kf6 6. O-O+",
     {"f2f4", "e7e5", "f4e5", "f7f6", "g1h3", "f6e5", "e2e3", "e8f7", "f1e2", "f7f6"},
     "e1g1 1 0 0"},
    {"castling with zeros and a check sign",
     "1. f4 e5 2. fxe5 f6 3. Nh3 fxe5 4. e3 Kf7 5. Be2 Kf6 6. 0-0+",
     {"f2f4", "e7e5", "f4e5", "f7f6", "g1h3", "f6e5", "e2e3", "e8f7", "f1e2", "f7f6"},
     "e1g1 1 0 0"},
    {"queen-side castling with zeros",
     "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. 0-0-0 0-0-0",
     {"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "e1c1"},
     "e8c8 1 0 0"},
    {"king-side castling with zeros",
     "1. e4 e5 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0",
     {"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "e1g1"},
     "e8g8 1 0 0"},
    {"a promotion with its piece",
     "1. a4 b5 2. axb5 a6 3. bxa6 Nc6 4. a7 Rb8 5. axb8=N",
     {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "b8c6", "a6a7", "a8b8"},
     "a7b8n 1 0 0"},
    {"a pawn reaching the last rank without a piece stops the line",
     "1. a4 b5 2. axb5 a6 3. bxa6 Nc6 4. a7 Rb8 5. axb8",
     {"a2a4", "b7b5", "a4b5", "a7a6", "b5a6", "b8c6", "a6a7", "a8b8"},
     ""},
    {"a move that is not legal stops the line",
     "1. e4 e5 2. Ke3 Nc6 3. Nf3 Nf6",
     {"e2e4", "e7e5"},
     ""},
};

TEST_F(BookBuildTest, LinesFromRealGamesGiveLegalMovesOrStop) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.name);
        engine.openingBook.clear();
        const std::string pgn = std::string("[Event \"x\"]\n") + c.movetext + " *\n";
        const int plies = int(c.before.size()) + 1;
        ASSERT_TRUE(build(pgn, plies, 1));
        EXPECT_EQ(movesAt(keyAfter(c.before)), c.expected);
        // Every move before the last one made it into the book.
        engine.newGame();
        for (const char* move : c.before) {
            const BookPosition* position = engine.openingBook.find(engine.board.hashKey);
            ASSERT_NE(position, nullptr) << move;
            EXPECT_EQ(coordinates(position->entries[0].move), move);
            ASSERT_TRUE(engine.playCoordinateMove(move));
        }
    }
}

TEST_F(BookBuildTest, AnUnreadableMoveStopsItsLineAndEveryLongerOne) {
    ASSERT_TRUE(build("[Result \"1-0\"]\n1. e4 Zz9 2. Nf3 Nc6 1-0\n", 4, 1));
    EXPECT_EQ(movesAt(keyAfter({})), "e2e4 1 100 0");
    EXPECT_EQ(engine.openingBook.positions().size(), 1u);
    EXPECT_EQ(report.linesKept, 4u);
    EXPECT_EQ(report.linesUnreadable, 3u);
}

// The root plays the book's move only when it is a legal move of the position, and then in
// the engine's own move word.
TEST(BookMove, PlaysOnlyLegalMovesInTheGeneratedWord) {
    BookEngine engine;
    const uint64_t start = engine.board.hashKey;
    struct Case {
        const char* name;
        Move stored;
        Move expected;
    };
    const Move e2e4 = makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush);
    const Case cases[] = {
        {"the exact word", e2e4, e2e4},
        {"only the squares", makeMoveWord(E2, E4, 0), e2e4},
        {"a move of no piece there", makeMoveWord(E4, E5, PAWN), NO_MOVE},
        {"a pawn move too far", makeMoveWord(E2, E5, PAWN), NO_MOVE},
        {"a promotion piece on a quiet move", makeMoveWord(E2, E4, PAWN, 0, QUEEN), NO_MOVE},
        {"the opponent's move", makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush), NO_MOVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.openingBook.clear();
        engine.openingBook.insert(start, c.stored, 5, 0, 0);
        EXPECT_EQ(engine.bookMove(), c.expected);
        EXPECT_EQ(engine.board.hashKey, start);
    }
    engine.openingBook.clear();
    EXPECT_EQ(engine.bookMove(), NO_MOVE);
}

TEST(BookMove, RefusesAMoveThatLeavesTheKingInCheckAndMatchesThePromotionPiece) {
    BookEngine engine;
    // The e-file knight is pinned by the rook on e8; the pawn on b7 can promote.
    ASSERT_TRUE(engine.setupFromFen("4r1k1/1P6/8/8/8/8/4N3/4K3 w - - 0 1"));
    const uint64_t key = engine.board.hashKey;
    struct Case {
        Move stored;
        int expectedTo; // -1: no move
        int promotion;
    };
    const Case cases[] = {
        {makeMoveWord(E2, C3, KNIGHT), -1, 0},
        {makeMoveWord(B7, B8, PAWN, 0, ROOK), B8, ROOK},
        {makeMoveWord(B7, B8, PAWN, 0, KNIGHT), B8, KNIGHT},
        {makeMoveWord(B7, B8, PAWN), -1, 0},
        {makeMoveWord(E1, D1, KING), D1, 0},
    };
    for (const Case& c : cases) {
        engine.openingBook.clear();
        engine.openingBook.insert(key, c.stored, 1, 0, 0);
        const Move move = engine.bookMove();
        if (c.expectedTo < 0) {
            EXPECT_EQ(move, NO_MOVE) << coordinates(c.stored);
        } else {
            EXPECT_EQ(moveTo(move), c.expectedTo) << coordinates(c.stored);
            EXPECT_EQ(movePromotion(move), c.promotion) << coordinates(c.stored);
        }
    }
}

} // namespace
