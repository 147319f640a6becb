// Move generation: the exact order of the lists (divide prints it and the search's move order
// builds on it), captures and promotions, quiet moves and castling, check evasions, and the
// attack, check, pin and mating-material queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"

namespace {

using Texts = std::vector<std::string>;

Texts texts(const MoveEntry* list, int count) {
    Texts out;
    for (int i = 0; i < count; ++i) {
        char text[16];
        moveToText(list[i].move, text);
        out.push_back(text);
    }
    return out;
}

bool contains(const Texts& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

class MoveGeneration : public ::testing::Test {
  protected:
    void SetUp() override { engine = startedBoardEngine(); }
    void setUp(const char* fen) { ASSERT_TRUE(engine->setupFromFen(fen)) << fen; }
    BoardState& board() { return engine->board; }
    Texts captures() { return texts(list, generateCaptures(board(), list)); }
    Texts quiet() { return texts(list, generateQuietMoves(board(), list)); }
    Texts evasions() { return texts(list, generateEvasions(board(), list)); }
    Move listed(const std::string& text, int count) {
        for (int i = 0; i < count; ++i) {
            char t[16];
            moveToText(list[i].move, t);
            if (text == t) return list[i].move;
        }
        return NO_MOVE;
    }
    // Makes the listed move and reports whether it was legal.
    int legality(const std::string& text) {
        const int count = generateMoves(board(), list);
        const Move m = listed(text, count);
        EXPECT_NE(m, NO_MOVE) << text;
        const int legal = makeMove(board(), m);
        unmakeMove(board(), m);
        return legal;
    }
    std::unique_ptr<BoardTestEngine> engine;
    MoveEntry list[MAX_MOVES];
};

TEST_F(MoveGeneration, StartPositionOrder) {
    EXPECT_TRUE(captures().empty());
    EXPECT_EQ(quiet(), (Texts{"Nb1-a3", "Nb1-c3", "Ng1-f3", "Ng1-h3", "a2-a3", "b2-b3", "c2-c3",
                              "d2-d3",  "e2-e3",  "f2-f3",  "g2-g3",  "h2-h3", "a2-a4", "b2-b4",
                              "c2-c4",  "d2-d4",  "e2-e4",  "f2-f4",  "g2-g4", "h2-h4"}));
    EXPECT_EQ(generateMoves(board(), list), 20);
    EXPECT_EQ(board().inCheck, 0);
    EXPECT_TRUE(isDoublePush(list[19].move));
}

TEST_F(MoveGeneration, CapturesComePieceKindByPieceKindThenPawns) {
    setUp("4k3/8/8/3r4/4p3/2N2P2/5n2/R2QK3 w - - 0 1");
    EXPECT_EQ(captures(), (Texts{"Nc3xe4", "Nc3xd5", "Qd1xd5", "Ke1xf2", "f3xe4"}));
}

TEST_F(MoveGeneration, PromotionsQuietFirstThenCaptures) {
    setUp("n1n1k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(captures(),
              (Texts{"b7-b8=Q", "b7-b8=R", "b7-b8=N", "b7-b8=B", "b7xa8=Q", "b7xa8=R", "b7xa8=N",
                     "b7xa8=B", "b7xc8=Q", "b7xc8=R", "b7xc8=N", "b7xc8=B"}));
    setUp("4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1");
    EXPECT_EQ(captures(),
              (Texts{"b2-b1=Q", "b2-b1=R", "b2-b1=N", "b2-b1=B", "b2xa1=Q", "b2xa1=R", "b2xa1=N",
                     "b2xa1=B", "b2xc1=Q", "b2xc1=R", "b2xc1=N", "b2xc1=B"}));
}

TEST_F(MoveGeneration, EnPassant) {
    ASSERT_TRUE(playMoves(*engine, "e2e4 d7d5 e4e5 f7f5"));
    EXPECT_EQ(board().epFile, 6);
    const int count = generateCaptures(board(), list);
    const Move exf6 = listed("e5xf6 e.p", count);
    ASSERT_NE(exf6, NO_MOVE);
    EXPECT_EQ(moveTo(exf6), 45);
    EXPECT_EQ(moveCaptured(exf6), PAWN);
    // A file named without a pawn of the side to move beside it gives nothing.
    setUp("4k3/8/8/3p4/8/8/8/4K3 w - d6 0 1");
    EXPECT_TRUE(captures().empty());
    // Nor does a file named where no enemy pawn stands to be taken.
    setUp("4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1");
    EXPECT_TRUE(captures().empty());
    setUp("4k3/8/3n4/3pP3/8/8/8/4K3 w - d6 0 1"); // the pawn takes the knight, not en passant
    EXPECT_EQ(captures(), Texts{"e5xd6"});
}

TEST_F(MoveGeneration, PseudoLegalCapturesAreListedAndMakeMoveDecides) {
    setUp("4k3/8/8/8/8/8/3p4/4K3 w - - 0 1");
    EXPECT_EQ(legality("Ke1xd2"), 1);
    setUp("4k3/8/8/8/8/2p5/3p4/4K3 w - - 0 1"); // d2 defended by the c3 pawn
    EXPECT_EQ(legality("Ke1xd2"), 0);
    setUp("4k3/4r3/8/8/8/3p4/4B3/4K3 w - - 0 1"); // pinned bishop takes off the file
    EXPECT_EQ(legality("Be2xd3"), 0);
}

TEST_F(MoveGeneration, CastlingNeedsTheRightAnEmptyPathAndSafeKingSquares) {
    setUp("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_TRUE(contains(quiet(), "O-O"));
    EXPECT_TRUE(contains(quiet(), "O-O-O"));
    const Texts q = quiet();
    EXPECT_EQ(std::find(q.begin(), q.end(), "O-O") + 1, std::find(q.begin(), q.end(), "O-O-O"));
    setUp("4k3/8/b7/8/8/8/8/R3K2R w KQ - 0 1"); // f1 attacked
    EXPECT_FALSE(contains(quiet(), "O-O"));
    EXPECT_TRUE(contains(quiet(), "O-O-O"));
    setUp("4k3/8/8/8/4b3/8/8/R3K2R w KQ - 0 1"); // only b1 attacked
    EXPECT_TRUE(contains(quiet(), "O-O"));
    EXPECT_TRUE(contains(quiet(), "O-O-O"));
    setUp("4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1"); // b1 occupied
    EXPECT_FALSE(contains(quiet(), "O-O-O"));
    setUp("4k3/8/8/8/8/8/8/R3K2R w - - 0 1"); // no rights
    EXPECT_FALSE(contains(quiet(), "O-O"));
    setUp("r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1");
    EXPECT_TRUE(contains(quiet(), "O-O"));
    EXPECT_TRUE(contains(quiet(), "O-O-O"));
    setUp("r3k2r/8/8/8/8/8/8/4KR2 b kq - 0 1"); // f8 attacked
    EXPECT_FALSE(contains(quiet(), "O-O"));
    // In check castling is never generated: the evasions take over.
    setUp("4k3/4r3/8/8/8/8/8/R3K2R w KQ - 0 1");
    const int count = generateMoves(board(), list);
    EXPECT_EQ(board().inCheck, 1);
    EXPECT_FALSE(contains(texts(list, count), "O-O"));
}

TEST_F(MoveGeneration, BlockedPawns) {
    setUp("4k3/8/8/8/8/4n3/4P3/4K3 w - - 0 1");
    EXPECT_FALSE(contains(quiet(), "e2-e3"));
    EXPECT_FALSE(contains(quiet(), "e2-e4"));
    setUp("4k3/8/8/8/4n3/8/4P3/4K3 w - - 0 1");
    EXPECT_TRUE(contains(quiet(), "e2-e3"));
    EXPECT_FALSE(contains(quiet(), "e2-e4"));
}

TEST_F(MoveGeneration, EvasionsOfADistantBishop) {
    setUp("4k3/8/8/Q7/1b6/P6R/2P5/1N2K3 w - - 0 1");
    EXPECT_EQ(evasions(), (Texts{"Ke1-d1", "Ke1-f1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "c2-c3",
                                 "Nb1-d2", "Nb1-c3", "Rh3-c3", "a3xb4", "Qa5xb4"}));
}

TEST_F(MoveGeneration, EvasionsOfDoubleAndAdjacentChecks) {
    setUp("4r1k1/8/8/8/8/3n4/8/4K3 w - - 0 1");
    EXPECT_EQ(evasions(), (Texts{"Ke1-d1", "Ke1-f1", "Ke1-d2", "Ke1-e2", "Ke1-f2"}));
    setUp("4k3/8/8/8/8/8/1N6/3rK3 w - - 0 1");
    EXPECT_EQ(evasions(), (Texts{"Ke1xd1", "Ke1-f1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Nb2xd1"}));
}

TEST_F(MoveGeneration, EvasionsCaptureTheCheckingPawnEnPassant) {
    setUp("4k3/3p4/8/4P3/4K3/8/8/8 b - - 0 1");
    ASSERT_TRUE(engine->playCoordinateMove("d7d5"));
    EXPECT_EQ(board().inCheck, 1);
    EXPECT_TRUE(contains(evasions(), "e5xd6 e.p"));
    EXPECT_TRUE(contains(evasions(), "Ke4xd5"));
    // When the double push uncovered a check by another piece, there is no en-passant answer.
    setUp("4k1b1/5p2/8/4P3/8/8/K7/8 b - - 0 1");
    ASSERT_TRUE(engine->playCoordinateMove("f7f5"));
    EXPECT_EQ(board().inCheck, 1);
    EXPECT_FALSE(contains(evasions(), "e5xf6 e.p"));
    EXPECT_TRUE(contains(evasions(), "e5-e6"));
}

TEST_F(MoveGeneration, EvasionsAreStillPseudoLegal) {
    // A pinned piece blocks: listed, and makeMove turns it down.
    setUp("4r1k1/8/8/b7/8/8/3B4/4K3 w - - 0 1");
    EXPECT_TRUE(contains(evasions(), "Bd2-e3"));
    EXPECT_EQ(legality("Bd2-e3"), 0);
    // The king stepping away along the checking line.
    setUp("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_TRUE(contains(evasions(), "Ke1-f1"));
    EXPECT_EQ(legality("Ke1-f1"), 0);
    // A pawn block on the last rank is four promotions.
    setUp("r6K/2P5/8/8/8/8/8/k7 w - - 0 1");
    const Texts e = evasions();
    EXPECT_TRUE(contains(e, "c7-c8=Q") && contains(e, "c7-c8=R") && contains(e, "c7-c8=N") &&
                contains(e, "c7-c8=B"));
}

TEST_F(MoveGeneration, EvasionBlockSquaresAsTheKingLineTestGivesThem) {
    // The knight on c3 stands in front of the king with a bishop behind it: taking it passes
    // the king-line test, so it is listed with the knight as captured piece (and is illegal,
    // since the rook's check stays).
    setUp("4r1k1/8/8/b7/8/2n4R/8/1N2K3 w - - 0 1");
    EXPECT_EQ(evasions(), (Texts{"Ke1-d1", "Ke1-f1", "Ke1-d2", "Ke1-e2", "Ke1-f2", "Nb1xc3",
                                 "Rh3xc3", "Rh3-e3"}));
    EXPECT_EQ(legality("Nb1xc3"), 0);
    EXPECT_EQ(legality("Rh3xc3"), 0);
    EXPECT_EQ(legality("Rh3-e3"), 1);
}

TEST_F(MoveGeneration, FullListsInCheckAreEvasions) {
    setUp(CHECKS_FEN);
    const int count = generateMoves(board(), list);
    EXPECT_EQ(board().inCheck, 1);
    EXPECT_EQ(count, generateEvasions(board(), list));
}

TEST_F(MoveGeneration, KeepLegalMoves) {
    setUp(CHECKS_FEN);
    MoveEntry legal[MAX_MOVES];
    const int count = generateMoves(board(), list);
    EXPECT_EQ(keepLegalMoves(board(), list, count, legal), 6);
    setUp(START_FEN);
    EXPECT_EQ(keepLegalMoves(board(), engine->rootMoves, int(engine->rootMoveCount), legal), 20);
}

TEST_F(MoveGeneration, AttackQueries) {
    EXPECT_FALSE(isSquareAttacked(board(), E4, WHITE));
    EXPECT_TRUE(isSquareAttacked(board(), F3, WHITE));
    EXPECT_TRUE(isSquareAttacked(board(), F6, BLACK));
    EXPECT_FALSE(isSquareAttacked(board(), E1, BLACK));
    EXPECT_FALSE(isInCheck(board()));
    EXPECT_EQ(checkers(board()), 0u);

    setUp("4r3/8/8/8/4B3/8/8/4K3 w - - 0 1");
    EXPECT_TRUE(isOnKingLine(board(), E4, WHITE));
    setUp("4r3/4n3/8/8/4B3/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(isOnKingLine(board(), E4, WHITE));
    setUp("4b3/8/8/8/4B3/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(isOnKingLine(board(), E4, WHITE));
    setUp("7b/8/8/8/3B4/8/8/K7 w - - 0 1");
    EXPECT_TRUE(isOnKingLine(board(), D4, WHITE));
    setUp("8/8/8/8/4B3/8/8/4r3 w - - 0 1"); // no white king
    EXPECT_FALSE(isOnKingLine(board(), E4, WHITE));
    EXPECT_FALSE(isInCheck(board()));

    setUp("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1");
    EXPECT_TRUE(isInCheck(board()));
    EXPECT_EQ(checkers(board()), bitMask[A1] | bitMask[F3]);
}

TEST_F(MoveGeneration, QuietCheckTestAgreesWithMakingTheMove) {
    struct Case {
        const char* fen;
        const char* checking; // one quiet move that gives check ("" for none in particular)
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", ""},
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"},    // the castled rook checks
        {"8/8/8/8/8/8/8/R3K2k w Q - 0 1", ""},         // queenside castling, no check
        {"3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", "e1c1"},    // the rook lands on the d-file
        {"4k3/8/8/4N3/8/8/8/4R1K1 w - - 0 1", "e5c4"}, // discovered by the knight
        {"4k3/8/8/8/8/8/4P3/4R1K1 w - - 0 1", ""},     // the pawn still blocks
        {"k7/8/8/3P4/8/5B2/8/6K1 w - - 0 1", "d5d6"},  // discovered by a pawn push
        {"8/8/8/2k5/8/8/3P4/6K1 w - - 0 1", "d2d4"},   // a double push checks
        {"7k/8/8/8/8/8/1B6/K7 w - - 0 1", "a1b1"},     // the king uncovers the bishop
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", "a1a8"},    // a rook along its file
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", "a1a4"},    // the queen on a diagonal
        {"8/8/8/8/8/8/8/K1R4k w - - 0 1", ""},         // a rook along the king's rank
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", ""},      // Black castles, no check
        {"8/8/8/8/8/8/8/4K2R w K - 0 1", ""},          // no king to check
        {"rnbq1rk1/pp2ppbp/3p1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 0 8", ""},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        const int count = generateQuietMoves(board(), list);
        bool found = c.checking[0] == 0;
        for (int i = 0; i < count; ++i) {
            const Move m = list[i].move;
            const bool predicted = quietMoveGivesCheck(board(), m);
            makeMove(board(), m);
            const bool made = isInCheck(board());
            unmakeMove(board(), m);
            char text[16];
            moveToCoordinate(m, text);
            EXPECT_EQ(predicted, made) << c.fen << " " << text;
            if (c.checking == std::string(text)) found = predicted;
        }
        EXPECT_TRUE(found) << c.fen << " " << c.checking;
    }
}

TEST(CannotMate, MaterialTable) {
    auto engine = startedBoardEngine();
    const struct {
        const char* fen;
        bool white;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},    {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/3NK3 w - - 0 1", true},   {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", true},
        {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", false}, {"4k3/8/8/8/8/8/8/2NBK3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/P7/4K3 w - - 0 1", false},  {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false},  {"4k3/8/8/8/8/8/8/1NNNK3 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen));
        EXPECT_EQ(cannotMate(engine->board, WHITE), c.white) << c.fen;
        EXPECT_TRUE(cannotMate(engine->board, BLACK)) << c.fen;
    }
}

} // namespace

// A variation as the search leaves it can end in moves left over from a longer line of an
// earlier iteration, or run on past a position the rules have drawn; only the part that can be
// played from the position counts.
TEST_F(MoveGeneration, PlayableLineLengthStopsAtAnIllegalMoveOrADrawnPosition) {
    constexpr Move E2E4 = makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush);
    constexpr Move E7E5 = makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush);
    constexpr Move G1F3 = makeMoveWord(G1, F3, KNIGHT);
    constexpr Move F3G1 = makeMoveWord(F3, G1, KNIGHT);
    constexpr Move G8F6 = makeMoveWord(G8, F6, KNIGHT);
    constexpr Move F6G8 = makeMoveWord(F6, G8, KNIGHT);
    constexpr Move B8C6 = makeMoveWord(B8, C6, KNIGHT);
    constexpr Move E2C3 = makeMoveWord(E2, C3, KNIGHT);
    constexpr Move E1D1 = makeMoveWord(E1, D1, KING);
    struct Case {
        const char* name;
        const char* fen;
        const char* gameMoves; // played before the line is looked at
        std::vector<Move> line;
        uint32_t playable;
    };
    const Case cases[] = {
        {"all legal", START_FEN, "", {E2E4, E7E5, G1F3, B8C6}, 4},
        {"a leftover from a square left empty", START_FEN, "", {E2E4, E7E5, E2E4, B8C6}, 2},
        {"the wrong side to move", START_FEN, "", {E7E5, G1F3}, 0},
        {"a knight pinned to its king", "4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "", {E2C3}, 0},
        {"in check: an escape, a new check, a leftover",
         "4k3/4r3/8/8/8/8/8/4K3 w - - 0 1",
         "",
         {E1D1, makeMoveWord(E7, D7, ROOK), E1D1},
         2},
        {"back to a position of the line", START_FEN, "", {G1F3, G8F6, F3G1, F6G8, G1F3, G8F6}, 5},
        {"back to a position of the game", START_FEN, "g1f3 g8f6 f3g1 f6g8", {G1F3, G8F6}, 1},
        {"the fiftieth move",
         "4k3/8/8/8/8/8/8/4K2R w - - 99 80",
         "",
         {makeMoveWord(H1, H2, ROOK), makeMoveWord(E8, D8, KING)},
         1},
        {"nothing", START_FEN, "", {}, 0},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        ASSERT_TRUE(playMoves(*engine, c.gameMoves)) << c.name;
        const uint64_t key = board().hashKey;
        const uint32_t undoCount = board().undoCount;
        board().inCheck = uint8_t(isInCheck(board()));
        const uint8_t inCheck = board().inCheck;
        EXPECT_EQ(playableLineLength(board(), engine->game, c.line.data(), uint32_t(c.line.size())),
                  c.playable)
            << c.name;
        // The position is as it was, its check flag too.
        EXPECT_EQ(board().hashKey, key) << c.name;
        EXPECT_EQ(board().undoCount, undoCount) << c.name;
        EXPECT_EQ(board().inCheck, inCheck) << c.name;
    }
}
