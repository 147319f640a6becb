// Polyglot books: the format's position keys against its published test vectors, reading and
// refusing files, the stored moves (castling as the king taking its rook, promotions) turned
// into legal moves, and the choice by weight.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "book/bookfile.h"
#include "book/polyglotbook.h"
#include "support/board_test_engine.h"
#include "support/enginepipe.h"
#include "support/polyglotfile.h"

namespace {

constexpr uint64_t START_KEY = 0x463b96181691fc9cull;

TEST(PolyglotKey, MatchesThePublishedVectors) {
    struct Case {
        const char* moves;
        uint64_t key;
    };
    // The en-passant file counts after f7f5 (the e5 pawn can take) and after c2c4 (the b4
    // pawn can), not after e2e4 or d7d5, where no pawn stands beside the one that advanced.
    const Case cases[] = {
        {"", START_KEY},
        {"e2e4", 0x823c9b50fd114196ull},
        {"e2e4 d7d5", 0x0756b94461c50fb0ull},
        {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
        {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ull},
    };
    auto engine = startedBoardEngine();
    for (const Case& c : cases) {
        engine->newGame();
        ASSERT_TRUE(playMoves(*engine, c.moves)) << c.moves;
        EXPECT_EQ(polyglotKey(engine->board), c.key) << c.moves;
    }
}

// tests/data/polyglot-small.bin was made by Debian's polyglot 2.0.4 from the games of
// tests/data/polyglot-small.pgn (`polyglot make-book -pgn polyglot-small.pgn -bin
// polyglot-small.bin -min-game 1`): every position of them is in it with the move played
// there. Found by Tarvok's keys and decoded, each must give that move: castling both ways for
// both sides, en passant (the file counted) and promotions, and a double push beside a pawn
// that is pinned and cannot take, where the file counts all the same.
TEST(PolyglotKey, FindsEveryPositionOfABookMadeByPolyglot) {
    PolyglotBook book;
    ASSERT_EQ(book.load(TARVOK_SOURCE_DIR "/tests/data/polyglot-small.bin"), nullptr);
    const char* games[] = {
        "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6 d2d3 e8g8",
        "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8",
        "e2e4 a7a6 e4e5 d7d5 e5d6 g8f6 d6c7 b8c6 c7d8q e8d8",
        "a2a3 e7e5 b1c3 e5e4 d2d4 e4d3 g1f3 d3c2 c1d2 c2d1n",
        "a2a4 f7f5 a1a3 f5f4 a3b3 e8f7 b3b4 f7g6 b1c3 g6h5 c3b1 h5h4 e2e4 h4g5",
    };
    auto engine = startedBoardEngine();
    size_t positions = 0;
    for (const char* game : games) {
        engine->newGame();
        std::string moves = game;
        for (size_t at = 0; at < moves.size();) {
            const size_t end = std::min(moves.find(' ', at), moves.size());
            const std::string played = moves.substr(at, end - at);
            SCOPED_TRACE(std::string(game) + ": " + played);
            engine->generateRootMoves();
            bool found = false;
            for (const PolyglotEntry& entry : book.find(polyglotKey(engine->board))) {
                const PolyglotMove move = decodePolyglotMove(entry.move, engine->board);
                char text[8];
                moveToCoordinate(engine->legalRootMove(move.from, move.to, move.promotion), text);
                found = found || played == text;
            }
            EXPECT_TRUE(found);
            ++positions;
            ASSERT_TRUE(engine->playCoordinateMove(played.c_str()));
            at = end + 1;
        }
    }
    EXPECT_EQ(positions, 54u);
}

// A scratch directory holding the book files of a test.
class PolyglotFiles : public ::testing::Test {
  protected:
    std::string polyglotFile(const std::vector<PolyglotFileEntry>& entries,
                             const std::string& tail = "") {
        return dir.write("book" + std::to_string(++files) + ".bin", polyglotBytes(entries) + tail);
    }
    ScratchDir dir;
    int files = 0;
};

TEST_F(PolyglotFiles, ReadsEitherFormatAndRefusesOthersWithTheReason) {
    auto engine = startedBoardEngine();
    OpeningBook ownBook;
    ownBook.insert(engine->board.hashKey, makeMoveWord(E2, E4, PAWN), 10, 50, 30);
    const std::string own = dir.track("own.bin");
    ASSERT_TRUE(ownBook.save(own));
    const std::vector<PolyglotFileEntry> twoPositions = {
        {START_KEY, "e2e4", 5}, {START_KEY, "d2d4", 3}, {0x823c9b50fd114196ull, "c7c5", 1}};
    struct Case {
        std::string file;
        const char* problem; // nullptr: read
        bool polyglot;
        size_t positions;
    };
    const Case cases[] = {
        {own, nullptr, false, 1},
        {polyglotFile(twoPositions), nullptr, true, 2},
        {dir.path() + "/missing.bin", "cannot be opened", false, 0},
        {dir.write("empty.bin", ""), "is empty", false, 0},
        {dir.write("text.bin", "no book at all"), "is neither a Tarvok nor a polyglot book", false,
         0},
        {dir.write("games.pgn", "[Event \"club\"]\n[Site \"here\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n"),
         "is neither a Tarvok nor a polyglot book", false, 0},
        {polyglotFile(twoPositions, "12345"),
         "is a truncated polyglot book (not a whole number of 16-byte entries)", false, 0},
        {polyglotFile({{0x823c9b50fd114196ull, "c7c5", 1}, {START_KEY, "e2e4", 5}}),
         "is a polyglot book whose entries are not sorted by key", false, 0},
        // A Tarvok book cut short stays a damaged Tarvok book, whatever its bytes would mean.
        {dir.write("cut.bin", std::string("BOOK\x01\x00\x01\x00\x05\x00\x00\x00", 12)),
         "is no Tarvok book or is damaged", false, 0},
    };
    OpeningBook ownRead;
    PolyglotBook polyglotRead;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const char* problem = loadBookFile(c.file, ownRead, polyglotRead);
        EXPECT_STREQ(problem, c.problem);
        EXPECT_EQ(polyglotRead.positionCount(), c.polyglot ? c.positions : 0u);
        EXPECT_EQ(ownRead.positions().size(), c.polyglot ? 0u : c.positions);
    }
}

// One stored move in a position and what the engine makes of it: the legal move it plays, or
// nothing when the stored move is no legal move there.
TEST_F(PolyglotFiles, StoredMovesBecomeTheLegalMovesTheyName) {
    const char* castling = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* castlingBlack = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    struct Case {
        const char* fen;
        const char* stored;
        const char* played; // "" when the engine must not take it
    };
    const Case cases[] = {
        {castling, "e1h1", "e1g1"},
        {castling, "e1a1", "e1c1"},
        {castlingBlack, "e8h8", "e8g8"},
        {castlingBlack, "e8a8", "e8c8"},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1", "e1h1", ""},   // no right
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K1NR w KQkq - 0 1", "e1h1", ""}, // blocked
        // A rook on e1 going to h1 is an ordinary move.
        {"4k3/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", "e1h1"},
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8q", "b7b8q"},
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8r", "b7b8r"},
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8b", "b7b8b"},
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8n", "b7b8n"},
        {"7k/8/8/8/8/8/6p1/K4R2 b - - 0 1", "g2f1q", "g2f1q"},
        {"7k/8/8/8/8/8/6p1/K4R2 b - - 0 1", "g2g1n", "g2g1n"},
        {"7k/1P6/8/8/8/8/8/K7 w - - 0 1", "b7b8", ""}, // a promotion needs its piece
        {START_FEN, "e2e4", "e2e4"},
        {START_FEN, "e2e5", ""},
    };
    auto engine = startedBoardEngine();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.stored);
        ASSERT_TRUE(engine->setupFromFen(c.fen));
        const std::string file = polyglotFile({{polyglotKey(engine->board), c.stored, 1}});
        ASSERT_EQ(engine->polyglotBook.load(file), nullptr);
        char played[8];
        moveToCoordinate(engine->bookMove(), played);
        EXPECT_EQ(std::string(played), *c.played ? c.played : "0000");
    }
}

// Books hold standard chess: in a Chess960 game the book is asked only in the standard array,
// whatever it stores for the position's key.
TEST_F(PolyglotFiles, Chess960GamesUseTheBookOnlyInTheStandardArray) {
    const struct {
        const char* fen;
        const char* stored;
        const char* played;
    } cases[] = {
        {START_FEN, "e2e4", "e2e4"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "g1f3", "g1f3"},
        {"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w HFhf - 0 1", "e2e4", "0000"},
    };
    auto engine = startedBoardEngine();
    engine->setChess960(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(engine->setupFromFen(c.fen));
        const std::string file = polyglotFile({{polyglotKey(engine->board), c.stored, 1}});
        ASSERT_EQ(engine->polyglotBook.load(file), nullptr);
        char played[8];
        moveToCoordinate(engine->bookMove(), played);
        EXPECT_STREQ(played, c.played);
    }
}

TEST(PolyglotChoice, FollowsTheWeightsAndNeverTakesAWeightOfZero) {
    struct Case {
        std::vector<uint32_t> weights;
        std::vector<double> shares; // expected
    };
    const Case cases[] = {
        {{3, 1}, {0.75, 0.25}},
        {{0, 7, 0}, {0, 1, 0}},
        {{65535, 65535, 1}, {0.5, 0.5, 0}},
        {{10, 0, 20, 70}, {0.1, 0, 0.2, 0.7}},
    };
    PolyglotBook generator;
    generator.seed(2024);
    constexpr int DRAWS = 40000;
    for (const Case& c : cases) {
        std::vector<int> chosen(c.weights.size());
        for (int i = 0; i < DRAWS; ++i) {
            const size_t pick =
                chooseByWeight(c.weights.data(), c.weights.size(), generator.draw());
            ASSERT_LT(pick, c.weights.size());
            ++chosen[pick];
        }
        for (size_t i = 0; i < chosen.size(); ++i) {
            if (c.weights[i] == 0) {
                EXPECT_EQ(chosen[i], 0);
            }
            // Four standard deviations of a share of 0.5 over DRAWS draws: 0.01.
            EXPECT_NEAR(double(chosen[i]) / DRAWS, c.shares[i], 0.01) << i;
        }
    }
    const uint32_t none[] = {0, 0};
    EXPECT_EQ(chooseByWeight(none, 2, generator.draw()), 2u);
    EXPECT_EQ(chooseByWeight(none, 0, generator.draw()), 0u);
}

// In the engine the weights compete among the legal moves only, and a position whose moves all
// weigh nothing is left to the search.
TEST_F(PolyglotFiles, TheEngineDrawsAmongTheLegalMovesByWeight) {
    auto engine = startedBoardEngine();
    const std::string file = polyglotFile({{START_KEY, "e2e4", 3},
                                           {START_KEY, "e2e5", 500}, // no move here
                                           {START_KEY, "d2d4", 1},
                                           {START_KEY, "g1f3", 0},
                                           {0x823c9b50fd114196ull, "c7c5", 0}});
    ASSERT_EQ(engine->polyglotBook.load(file), nullptr);
    engine->polyglotBook.seed(99);
    int e4 = 0, d4 = 0;
    constexpr int TRIES = 4000;
    for (int i = 0; i < TRIES; ++i) {
        char played[8];
        moveToCoordinate(engine->bookMove(), played);
        const std::string move = played;
        ASSERT_TRUE(move == "e2e4" || move == "d2d4") << move;
        ++(move == "e2e4" ? e4 : d4);
    }
    EXPECT_NEAR(double(e4) / TRIES, 0.75, 0.03);
    ASSERT_TRUE(playMoves(*engine, "e2e4"));
    EXPECT_EQ(engine->bookMove(), NO_MOVE);
    ASSERT_TRUE(playMoves(*engine, "c7c5"));
    EXPECT_EQ(engine->bookMove(), NO_MOVE); // not in the book
}

} // namespace
