// Chess960 on the checked core (every make and unmake verifies the whole board): castling in
// the cases only Chess960 has, the castling field read and written both ways, castling as the
// king taking its rook, and the rights a rook takes with it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/fen.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"
#include "tools/perft.h"

namespace {

std::unique_ptr<BoardTestEngine> chess960Engine() {
    auto engine = startedBoardEngine();
    engine->setChess960(true);
    return engine;
}

std::string fenOf(const ChessBoard& engine) {
    char text[128];
    writeFen(engine.board, 1, text, sizeof text);
    return text;
}

std::string castlingField(const ChessBoard& engine) {
    const std::string fen = fenOf(engine);
    const size_t first = fen.find(' ', fen.find(' ') + 1) + 1;
    return fen.substr(first, fen.find(' ', first) - first);
}

std::string coordinate(const ChessBoard& engine, Move m) {
    char text[8];
    moveToCoordinate(m, engine.board.castling, text);
    return text;
}

std::vector<std::string> castlingTexts(ChessBoard& engine) {
    engine.generateRootMoves();
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < engine.rootMoveCount; ++i)
        if (isCastle(engine.rootMoves[i].move))
            texts.push_back(coordinate(engine, engine.rootMoves[i].move));
    return texts;
}

// Leaf counts from stockfish's "go perft" with UCI_Chess960 on; the same position is given in
// Shredder-FEN and X-FEN where the two differ.
struct PerftCase {
    const char* why;
    const char* shredder;
    const char* xFen;
    std::vector<uint64_t> nodes;
};

const PerftCase perftCases[] = {
    {"king already on its destination",
     "1k6/8/8/8/8/8/8/R5KR w HA - 0 1",
     "1k6/8/8/8/8/8/8/R5KR w KQ - 0 1",
     {25, 80, 2123}},
    {"king and rook trade squares",
     "1k6/8/8/8/8/8/8/5KR1 w G - 0 1",
     "1k6/8/8/8/8/8/8/5KR1 w K - 0 1",
     {13, 60, 1065}},
    {"rook on the king's destination",
     "1k6/8/8/8/8/8/8/4K1R1 w G - 0 1",
     "1k6/8/8/8/8/8/8/4K1R1 w K - 0 1",
     {15, 70, 1245}},
    {"rook on the king's destination, long",
     "1k6/8/8/8/8/8/8/2RK4 w C - 0 1",
     "1k6/8/8/8/8/8/8/2RK4 w Q - 0 1",
     {14, 46, 766}},
    {"destination attacked through the castling rook",
     "7k/8/8/8/8/8/8/rRK5 w B - 0 1",
     "7k/8/8/8/8/8/8/rRK5 w Q - 0 1",
     {5, 47, 671}},
    {"the same with the king crossing",
     "7k/8/8/8/8/8/8/rR2K3 w B - 0 1",
     "7k/8/8/8/8/8/8/rR2K3 w Q - 0 1",
     {8, 83, 1190}},
    {"a queen behind the castling rook",
     "7k/8/8/8/8/8/8/qR2K3 w B - 0 1",
     "7k/8/8/8/8/8/8/qR2K3 w Q - 0 1",
     {8, 125, 1536}},
    {"inner rook named by its file",
     "1k6/8/8/8/8/8/8/RR2K3 w B - 0 1",
     "1k6/8/8/8/8/8/8/RR2K3 w B - 0 1",
     {22, 43, 1135}},
    {"both sides, a rook on the destination file",
     "1k4r1/8/8/8/8/8/8/R3K1R1 w GA - 0 1",
     "1k4r1/8/8/8/8/8/8/R3K1R1 w KQ - 0 1",
     {25, 319, 7304}},
    {"the rook stays on its square",
     "4k3/8/8/8/8/8/8/rR2K2R w HB - 0 1",
     "4k3/8/8/8/8/8/8/rR2K2R w KQ - 0 1",
     {18, 210, 4969}},
    {"double Chess960",
     "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/BBNRKNQR w HDgb - 0 1",
     "nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/BBNRKNQR w KQkq - 0 1",
     {20, 380, 8595}},
    {"a start array",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
     "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w KQkq - 2 9",
     {21, 528, 12189}},
    {"black to move, one right lost",
     "r3k2r/8/8/8/8/8/8/1R2K2R b Hha - 0 1",
     "r3k2r/8/8/8/8/8/8/1R2K2R b Kkq - 0 1",
     {26, 583, 14252}},
};

TEST(Chess960, PerftInEveryCastlingCase) {
    auto engine = chess960Engine();
    for (const PerftCase& c : perftCases)
        for (const char* fen : {c.shredder, c.xFen}) {
            ASSERT_TRUE(engine->setupFromFen(fen)) << c.why << ": " << fen;
            for (size_t d = 1; d <= c.nodes.size(); ++d)
                EXPECT_EQ(perftCount(*engine, int(d), 0), c.nodes[d - 1])
                    << c.why << ": " << fen << " depth " << d;
        }
}

TEST(Chess960, CastlingFieldWrittenAsItCame) {
    auto engine = chess960Engine();
    const struct {
        const char* fen;
        const char* field;
    } cases[] = {
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/BBNRKNQR w HDgb - 0 1", "HDgb"},
        {"nrbbqkrn/pppppppp/8/8/8/8/PPPPPPPP/BBNRKNQR w KQkq - 0 1", "KQkq"},
        {"1k6/8/8/8/8/8/8/RR2K3 w B - 0 1", "B"},
        {"1k6/8/8/8/8/8/8/RR2K3 w A - 0 1", "A"},
        {"1k6/8/8/8/8/8/8/RR2K3 w Q - 0 1", "Q"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "KQkq"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1", "HAha"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", "-"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen)) << c.fen;
        EXPECT_EQ(castlingField(*engine), c.field) << c.fen;
    }
    // An X-FEN letter follows the rooks: once the outer rook has left, the inner one's right
    // is written by its file.
    ASSERT_TRUE(engine->setupFromFen("6k1/8/8/8/8/8/8/RR2K2R w KB - 0 1"));
    EXPECT_EQ(castlingField(*engine), "KB");
    ASSERT_TRUE(playMoves(*engine, "a1a2 g8g7"));
    EXPECT_EQ(castlingField(*engine), "KQ");
}

TEST(Chess960, CastlingFieldsRefused) {
    auto standard = startedBoardEngine();
    auto chess960 = chess960Engine();
    // Standard chess knows only KQkq.
    EXPECT_FALSE(
        standard->setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"));
    for (const char* fen : {
             "1k6/8/8/8/8/8/8/4K3 w K - 0 1",    // no rook on the king side
             "1k6/8/8/8/8/8/8/4K2R w A - 0 1",   // no rook on the named file
             "1k6/8/8/8/8/8/4K3/7R w K - 0 1",   // king off its back rank
             "6k1/8/8/8/8/8/8/RR2K3 w BA - 0 1", // two rooks for one right
             "1k6/8/8/8/8/8/8/4K2R w Kx - 0 1",  // no castling letter
         })
        EXPECT_FALSE(chess960->setupFromFen(fen)) << fen;
}

TEST(Chess960, CastlingIsTheKingTakingItsRook) {
    auto engine = chess960Engine();
    // From the standard array too; e1g1 is no move of a Chess960 game.
    ASSERT_TRUE(engine->setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    EXPECT_EQ(castlingTexts(*engine), (std::vector<std::string>{"e1h1", "e1a1"}));
    EXPECT_FALSE(engine->playCoordinateMove("e1g1"));
    ASSERT_TRUE(engine->playCoordinateMove("e1h1"));
    EXPECT_EQ(fenOf(*engine), "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1");

    // The king next to its rook: f1g1 takes the rook (castling), f1e1 is a king step; the
    // king on its destination castles by g1h1.
    ASSERT_TRUE(engine->setupFromFen("1k6/8/8/8/8/8/8/5KR1 w G - 0 1"));
    EXPECT_EQ(castlingTexts(*engine), (std::vector<std::string>{"f1g1"}));
    ASSERT_TRUE(engine->playCoordinateMove("f1g1"));
    EXPECT_EQ(fenOf(*engine), "1k6/8/8/8/8/8/8/5RK1 b - - 1 1");
    ASSERT_TRUE(engine->setupFromFen("1k6/8/8/8/8/8/8/R5KR w HA - 0 1"));
    EXPECT_EQ(castlingTexts(*engine), (std::vector<std::string>{"g1h1", "g1a1"}));
    ASSERT_TRUE(engine->playCoordinateMove("g1a1"));
    EXPECT_EQ(fenOf(*engine), "1k6/8/8/8/8/8/8/2KR3R b - - 1 1");

    // A king step onto the square castling would reach stays a king step.
    ASSERT_TRUE(engine->setupFromFen("1k6/8/8/8/8/8/8/5K1R w H - 0 1"));
    ASSERT_TRUE(engine->playCoordinateMove("f1g1"));
    EXPECT_EQ(fenOf(*engine), "1k6/8/8/8/8/8/8/6KR b - - 1 1");
}

TEST(Chess960, SanCastlingWhereverTheKingStands) {
    auto engine = chess960Engine();
    for (const auto& [text, after] :
         {std::pair<const char*, const char*>{"O-O", "1k6/8/8/8/8/8/8/R4RK1 b - - 1 1"},
          {"O-O-O", "1k6/8/8/8/8/8/8/2KR3R b - - 1 1"}}) {
        ASSERT_TRUE(engine->setupFromFen("1k6/8/8/8/8/8/8/R5KR w HA - 0 1"));
        Move move = NO_MOVE;
        ASSERT_TRUE(engine->parseSan(text, move)) << text;
        char written[16];
        MoveEntry legal[MAX_MOVES];
        const int count =
            keepLegalMoves(engine->board, engine->rootMoves, int(engine->rootMoveCount), legal);
        moveToSan(move, written, legal, count);
        EXPECT_STREQ(written, text);
        ASSERT_TRUE(engine->playSanMove(text));
        EXPECT_EQ(fenOf(*engine), after);
    }
    // "Kg1" is the king's step, not the castling that also ends there.
    ASSERT_TRUE(engine->setupFromFen("1k6/8/8/8/8/8/8/5K1R w H - 0 1"));
    Move move = NO_MOVE;
    ASSERT_TRUE(engine->parseSan("Kg1", move));
    EXPECT_FALSE(isCastle(move));
}

TEST(Chess960, RightsGoWithTheirRooks) {
    auto engine = chess960Engine();
    const struct {
        const char* moves;
        const char* field;
    } cases[] = {
        {"b1b2", "Ggb"},  // the b1 rook leaves its square
        {"g1g2", "Bgb"},  // the g1 rook leaves
        {"g1g8", "Bb"},   // the g1 rook takes the g8 rook on its square
        {"d1e1", "gb"},   // a king move takes both
        {"f2f3", "GBgb"}, // anything else takes none
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->setupFromFen("1r1k2r1/8/8/8/8/8/5P2/1R1K2R1 w GBgb - 0 1"));
        ASSERT_TRUE(playMoves(*engine, c.moves)) << c.moves;
        EXPECT_EQ(castlingField(*engine), c.field) << c.moves;
    }
}

} // namespace
