// Perft and divide on the checked core: the standard leaf counts and statistics, divide sums,
// and positions that the FEN reader accepts although they are not real chess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"

#include "tools/perft.h"
#include <random>

namespace {

struct PerftCase {
    const char* fen;
    std::vector<uint64_t> nodes; // depth 1, 2, ...
};

const PerftCase perftCases[] = {
    {START_FEN, {20, 400, 8902, 197281}},
    {KIWIPETE_FEN, {48, 2039, 97862}},
    {EN_PASSANT_PINS_FEN, {14, 191, 2812, 43238}},
    {CHECKS_FEN, {6, 264, 9467, 422333}},
    // Promotions with and without capture, discovered checks.
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379}},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", {46, 2079, 89890}},
};

TEST(Perft, StandardLeafCounts) {
    auto engine = startedBoardEngine();
    for (const PerftCase& c : perftCases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen)) << c.fen;
        for (size_t d = 1; d <= c.nodes.size(); ++d)
            EXPECT_EQ(perftCount(*engine, int(d), 0), c.nodes[d - 1]) << c.fen << " depth " << d;
    }
}

PerftCounters statistics(ChessBoard& engine, int depth) {
    return perftStatistics(engine, depth);
}

void expectRow(const PerftCounters& c, std::vector<uint64_t> row) {
    EXPECT_EQ((std::vector<uint64_t>{c.nodes, c.captures, c.enPassant, c.checks, c.mates,
                                     c.promotions, c.castles}),
              row);
}

TEST(Perft, LeafStatistics) {
    auto engine = startedBoardEngine();
    expectRow(statistics(*engine, 3), {8902, 34, 0, 12, 0, 0, 0});
    expectRow(statistics(*engine, 4), {197281, 1576, 0, 469, 8, 0, 0});
    ASSERT_TRUE(engine->setupFromFen(KIWIPETE_FEN));
    expectRow(statistics(*engine, 1), {48, 8, 0, 0, 0, 0, 2});
    expectRow(statistics(*engine, 2), {2039, 351, 1, 3, 0, 0, 91});
    expectRow(statistics(*engine, 3), {97862, 17102, 45, 993, 1, 0, 3162});
    ASSERT_TRUE(engine->setupFromFen(EN_PASSANT_PINS_FEN));
    expectRow(statistics(*engine, 4), {43238, 3348, 123, 1680, 17, 0, 0});
    ASSERT_TRUE(engine->setupFromFen(CHECKS_FEN));
    expectRow(statistics(*engine, 3), {9467, 1021, 4, 38, 22, 120, 0});
}

TEST(Perft, WalksLeaveThePositionAsItWas) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen(KIWIPETE_FEN));
    const uint64_t key = engine->board.hashKey;
    statistics(*engine, 2);
    perftCount(*engine, 2, 0);
    divide(*engine, 2);
    EXPECT_EQ(engine->board.hashKey, key);
    EXPECT_EQ(engine->board.undoCount, 0u);
}

TEST(Divide, OneEntryPerLegalRootMoveAddingUpToPerft) {
    auto engine = startedBoardEngine();
    std::vector<DivideEntry> entries = divide(*engine, 1);
    ASSERT_EQ(entries.size(), 20u);
    for (const DivideEntry& entry : entries) EXPECT_EQ(entry.count, 1u);
    EXPECT_STREQ(entries[0].text, "Nb1-a3");
    EXPECT_STREQ(entries[4].text, "a2-a3");
    EXPECT_STREQ(entries[19].text, "h2-h4");
    entries = divide(*engine, 2);
    ASSERT_EQ(entries.size(), 20u);
    for (const DivideEntry& entry : entries) EXPECT_EQ(entry.count, 20u);

    // Pinned pieces: only the legal root moves are listed.
    for (const char* fen : {EN_PASSANT_PINS_FEN, KIWIPETE_FEN, CHECKS_FEN}) {
        ASSERT_TRUE(engine->setupFromFen(fen));
        for (int depth = 1; depth <= 3; ++depth) {
            const std::vector<DivideEntry> lines = divide(*engine, depth);
            uint64_t sum = 0;
            for (const DivideEntry& entry : lines) sum += entry.count;
            EXPECT_EQ(lines.size(), perftCount(*engine, 1, 0)) << fen;
            EXPECT_EQ(sum, perftCount(*engine, depth, 0)) << fen << " depth " << depth;
        }
    }
}

TEST(Divide, DepthBelowOneAndBeyondTheStackGiveNothing) {
    auto engine = startedBoardEngine();
    for (int depth : {0, -1, -100, MAX_PERFT_DEPTH + 1}) {
        EXPECT_TRUE(divide(*engine, depth).empty()) << depth;
    }
}

// The plain walk: every move made and unmade, the leaves looked at after making them.
void referenceStatistics(BoardState& board, int depth, MoveEntry* list, PerftCounters& c) {
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        if (makeMove(board, m)) {
            if (depth > 1) {
                referenceStatistics(board, depth - 1, list + count, c);
            } else {
                ++c.nodes;
                c.captures += moveCaptured(m) != 0;
                c.enPassant += isEnPassant(m);
                c.promotions += movePromotion(m) != 0;
                c.castles += isCastle(m);
                if (isInCheck(board)) {
                    ++c.checks;
                    MoveEntry* replies = list + count;
                    const int n = generateEvasions(board, replies);
                    bool escape = false;
                    for (int j = 0; j < n; ++j) {
                        if (makeMove(board, replies[j].move)) escape = true;
                        unmakeMove(board, replies[j].move);
                    }
                    c.mates += !escape;
                }
            }
        }
        unmakeMove(board, m);
    }
}

void expectSameAsReference(ChessBoard& engine, int depth, const std::string& where) {
    PerftCounters expected{};
    referenceStatistics(engine.board, depth, engine.searcher.moveStack, expected);
    const PerftCounters c = statistics(engine, depth);
    EXPECT_EQ((std::vector<uint64_t>{c.nodes, c.captures, c.enPassant, c.checks, c.mates,
                                     c.promotions, c.castles}),
              (std::vector<uint64_t>{expected.nodes, expected.captures, expected.enPassant,
                                     expected.checks, expected.mates, expected.promotions,
                                     expected.castles}))
        << where << " depth " << depth;
    EXPECT_EQ(perftCount(engine, depth, 0), expected.nodes) << where << " depth " << depth;
}

// The walks judge the last ply from the position before the move (pins, discovered checks,
// check squares) instead of making every move; on random positions of many kinds they must
// agree with the plain walk in every counter.
TEST(Perft, LastPlyShortcutAgreesWithMakingEveryMove) {
    auto engine = startedBoardEngine();
    std::mt19937 random(99);
    const char* starts[] = {START_FEN,
                            KIWIPETE_FEN,
                            EN_PASSANT_PINS_FEN,
                            CHECKS_FEN,
                            "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
                            "r3k2r/8/8/2pP4/8/8/8/R3K2R w KQkq c6 0 1",
                            "4k3/8/8/8/1b2r3/8/3P1P2/q1N1K2R w K - 0 1"};
    MoveEntry list[MAX_MOVES];
    for (int game = 0; game < 70; ++game) {
        ASSERT_TRUE(engine->setupFromFen(starts[game % 7]));
        const int plies = int(random() % 40);
        for (int ply = 0; ply < plies; ++ply) {
            const int count = generateMoves(engine->board, list);
            MoveEntry legal[MAX_MOVES];
            const int n = keepLegalMoves(engine->board, list, count, legal);
            if (n == 0) break;
            const Move chosen = legal[random() % n].move;
            ASSERT_TRUE(makeMove(engine->board, chosen));
        }
        engine->board.undoCount = 0;
        expectSameAsReference(*engine, 1 + game % 3, starts[game % 7]);
    }
}

// Set-up positions that no game can reach. The checked core verifies the whole board after
// every make and unmake, so a walk over them proves nothing is corrupted.
TEST(Perft, PositionsThatAreNotRealChessStaySound) {
    const char* fens[] = {
        "8/8/8/8/8/8/8/8 w - - 0 1",                                // empty board
        "8/8/8/3Q4/8/8/8/8 w - - 0 1",                              // no kings at all
        "4k3/8/8/8/8/8/8/R3Q2R w KQ - 0 1",                         // rights but no white king
        "r3k2r/8/8/8/8/8/8/4K3 b KQkq - 0 1",                       // white rights without rooks
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1BNR w KQkq - 0 1", // king gone from e1
        "P3k2P/8/8/8/8/8/8/p3K2p w - - 0 1", // pawns on the first and last ranks
        "pppkpppp/8/8/8/8/8/8/PPPKPPPP b - - 0 1",
        "4k3/8/8/8/8/8/4R3/4K3 w - - 0 1",      // side not to move in check
        "4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1",    // a real en-passant chance
        "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1",     // en-passant file without the pawn
        "4k3/8/4n3/3Pn3/8/8/8/4K3 w - e6 0 1",  // a knight where the pawn would be
        "4k3/8/8/8/3pP3/8/8/4K3 b - e6 0 1",    // wrong rank for the side
        "QQQQQQQQ/Q7/8/8/8/8/8/k1K5 w - - 0 1", // nine queens
        "qqqqqqqq/q7/8/8/8/8/8/K1k5 b - - 0 1",
        "4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", // rights for rooks that are missing
        "kq6/8/8/8/8/8/8/7K w - - 0 1",      // white in check from afar
    };
    auto engine = startedBoardEngine();
    for (const char* fen : fens) {
        ASSERT_TRUE(engine->setupFromFen(fen)) << fen;
        const uint64_t key = engine->board.hashKey;
        for (int depth = 1; depth <= 3; ++depth) {
            expectSameAsReference(*engine, depth, fen);
            divide(*engine, depth);
        }
        EXPECT_EQ(engine->board.hashKey, key) << fen;
        EXPECT_TRUE(checkBoard(engine->board)) << fen;
    }
}

TEST(Perft, KinglessSidesHaveNoKingMovesAndAreNeverInCheck) {
    auto engine = startedBoardEngine();
    // The white king's square is still e1 from the new game, but white has no king now.
    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/8/8/8/8/r7 w - - 0 1"));
    EXPECT_EQ(engine->rootMoveCount, 0u);
    EXPECT_EQ(engine->board.inCheck, 0);
    // Black in check from the side to move: white may take the king; black then plays on.
    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/8/8/8/4R3/4K3 w - - 0 1"));
    const Move takeKing = findRootMove(*engine, E2, E8);
    ASSERT_NE(takeKing, NO_MOVE);
    EXPECT_EQ(moveCaptured(takeKing), KING);
    ASSERT_EQ(makeMove(engine->board, takeKing), 1);
    EXPECT_FALSE(engine->board.hasKing(BLACK));
    EXPECT_EQ(generateMoves(engine->board, engine->searcher.moveStack), 0);
    EXPECT_EQ(engine->board.inCheck, 0);
    unmakeMove(engine->board, takeKing);
    EXPECT_TRUE(engine->board.hasKing(BLACK));
}

TEST(Perft, CastlingRightsWithoutKingOrRookGiveNoCastling) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/8/8/8/8/4K3 w KQ - 0 1"));
    for (uint32_t i = 0; i < engine->rootMoveCount; ++i)
        EXPECT_FALSE(isCastle(engine->rootMoves[i].move));
    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1"));
    int castles = 0;
    for (uint32_t i = 0; i < engine->rootMoveCount; ++i)
        castles += isCastle(engine->rootMoves[i].move);
    EXPECT_EQ(castles, 2);
}

} // namespace
