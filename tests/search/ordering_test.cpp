// Move ordering: the exchange evaluation with its x-rays and king steps, the scores of both
// scorers, the exchange sort, and the killer, mate-killer and history updates of a cutoff.
#include "search/ordering.h"

#include <algorithm>
#include <utility>

#include "support/search_fixture.h"

namespace {

using OrderingTest = SearchTest;

struct ExchangeCase {
    const char* fen;
    const char* move;
    int exchange;   // staticExchange
    int mainScore;  // orderMoves at ply 0, no hash move, empty tables
    int quiesScore; // orderCaptures without hash move
};

TEST_F(OrderingTest, ExchangeValuesAndCaptureScores) {
    const ExchangeCase cases[] = {
        // Pawn takes a knight that a pawn defends: clear gain by the values alone.
        {"7k/8/4p3/3n4/4P3/8/8/K7 w - - 0 1", "e4d5", 225, 50225, 50225},
        // Knight takes a pawn that a pawn defends: a losing capture, never tried in quiescence.
        {"7k/8/3p4/4p3/8/5N2/8/K7 w - - 0 1", "f3e5", -225, 775, -1},
        // Rook takes a rook defended by a rook: even.
        {"4r2k/4r3/8/8/8/8/4R3/K7 w - - 0 1", "e2e7", 0, 40000, 50000},
        // The same with a second White rook behind: the x-ray brings it in.
        {"4r2k/4r3/8/8/8/8/4R3/K3R3 w - - 0 1", "e2e7", 500, 50500, 50500},
        // Only the king defends, a White bishop also attacks: the king may not recapture.
        {"8/8/4k3/4p3/8/5N2/1B6/K7 w - - 0 1", "f3e5", 100, 50100, 50100},
        // The king's recapture is refused when the other king also attacks the square.
        {"8/8/5k2/4p3/3K4/5N2/8/8 w - - 0 1", "f3e5", 100, 50100, 50100},
        // A quiet queen promotion on a square nobody attacks.
        {"8/4P3/8/8/8/8/8/K6k w - - 0 1", "e7e8q", 875, 50875, 50875},
        // A promotion with capture counts the new queen, not the captured piece.
        {"3r3k/4P3/8/8/8/8/8/K7 w - - 0 1", "e7d8q", 875, 50400, 50400},
        // En passant: the taken pawn leaves the board but opens no line of its own, so the
        // rook behind it does not join, and the rook on d8 wins back the pawn.
        {"3r3k/8/8/3pP3/8/8/8/K2R4 w - d6 0 1", "e5d6", 0, 40000, 50000},
        // A queen takes a defended pawn: losing.
        {"7k/8/2p5/3p4/8/8/8/K2Q4 w - - 0 1", "d1d5", -875, 125, -1},
        // Black to move: the pawn takes the undefended bishop.
        {"7k/8/8/4p3/3B4/8/8/K7 b - - 0 1", "e5d4", 325, 50225, 50225},
        // X-rays along every kind of line, running to lower squares (down the board, towards
        // the a-file) and to higher ones: the slider behind the piece that took joins in.
        {"4k3/8/3p4/4n3/8/8/1B6/Q3K3 w - - 0 1", "b2e5", 100, 50100, 50100},
        {"q3k3/1b6/8/8/4N3/3P4/8/4K3 b - - 0 1", "b7e4", 100, 50100, 50100},
        {"4k3/8/8/R1Rr3q/8/8/8/4K3 w - - 0 1", "c5d5", 500, 50500, 50500},
        {"4k3/8/8/Q3Rr1r/8/8/8/4K3 b - - 0 1", "f5e5", 500, 50500, 50500},
        {"4r2k/4r3/8/8/8/8/4R3/K3R3 b - - 0 1", "e7e2", 500, 50500, 50500},
        // No x-ray: a rook does not move along the diagonal behind the bishop, and a pawn
        // between the bishop and the queen behind it shuts her out.
        {"r3k3/1b6/8/8/4N3/3P4/8/4K3 b - - 0 1", "b7e4", 0, 40000, 50000},
        {"q3k3/1p6/2b5/8/4N3/3P4/8/4K3 b - - 0 1", "c6e4", 0, 40000, 50000},
        {"4k3/8/3p4/4n3/8/2B5/1P6/Q3K3 w - - 0 1", "c3e5", 0, 40000, 50000},
    };
    for (const ExchangeCase& c : cases) {
        setUp(c.fen);
        Move m = findMove(c.move);
        ASSERT_NE(m, NO_MOVE) << c.fen << " " << c.move;
        EXPECT_EQ(staticExchange(engine.board, m), c.exchange) << c.fen << " " << c.move;

        MoveEntry entry{m, 0};
        engine.searcher.ordering.orderMoves(engine.board, &entry, 1, NO_MOVE, 0);
        EXPECT_EQ(entry.score, c.mainScore) << c.fen << " " << c.move;
        orderCaptures(engine.board, &entry, 1, NO_MOVE);
        EXPECT_EQ(entry.score, c.quiesScore) << c.fen << " " << c.move;
    }
}

TEST_F(OrderingTest, TheExchangeSortIsTheEnginesMoveOrder) {
    // Equal scores standing before a higher one come out reversed.
    MoveEntry list[] = {{1, 5}, {2, 3}, {3, 3}, {4, 4}};
    sortByScore(list, 4);
    const Move expected[] = {1, 4, 3, 2};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list[i].move, expected[i]) << i;

    // Equal scores with nothing higher after them keep their order.
    MoveEntry flat[] = {{1, 1001}, {2, 1001}, {3, 1001}, {4, 1001}, {5, 1001}};
    sortByScore(flat, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(flat[i].move, Move(i + 1)) << i;
}

TEST_F(OrderingTest, TheSortGivesExactlyTheOrderOfTheExchangeRoutine) {
    // The routine as the engine's move order is defined, every pair compared.
    auto exchangeSort = [](MoveEntry* list, int count) {
        for (int i = 1; i < count; ++i)
            for (int j = 0; j < i; ++j)
                if (list[j].score < list[i].score) std::swap(list[j], list[i]);
    };
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        const int count = int(next() % 60);
        const int spread = 1 + int(next() % 8); // few distinct scores: many ties
        MoveEntry fast[64], reference[64];
        for (int i = 0; i < count; ++i) {
            fast[i] = reference[i] = MoveEntry{Move(i + 1), int(next() % spread) * 1000 - 3000};
        }
        sortByScore(fast, count);
        exchangeSort(reference, count);
        for (int i = 0; i < count; ++i) ASSERT_EQ(fast[i].move, reference[i].move) << round;
    }
}

TEST_F(OrderingTest, TheFirstPickedMoveAndTheLaterSortGiveTheFullOrdering) {
    // Positions full of captures that need an exchange evaluation, with every move of the list
    // in turn as the table's move, and killers and history that tie and interleave.
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
        "3r3k/8/8/3pP3/8/8/8/K2R4 w - d6 0 1",
        "7k/8/2p5/3p4/8/8/8/K2Q4 w - - 0 1",
    };
    MoveOrdering& ordering = engine.searcher.ordering;
    for (const char* fen : fens) {
        setUp(fen);
        MoveEntry generated[MAX_MOVES], captures[MAX_MOVES];
        const int count = generateMoves(engine.board, generated);
        const int captureCount = generateCaptures(engine.board, captures);
        ordering.killerMove1[3] = generated[count / 2].move;
        ordering.killerMove2[1] = generated[count - 1].move;
        for (int i = 0; i < count; i += 3) {
            const Move m = generated[i].move;
            ordering.history[engine.board.sideToMove][moveFrom(m)][moveTo(m)] = i % 2;
        }
        for (int h = 0; h <= count; ++h) {
            const Move hashMove = h < count ? generated[h].move : NO_MOVE;
            MoveEntry full[MAX_MOVES], stepped[MAX_MOVES];
            std::copy(generated, generated + count, full);
            std::copy(generated, generated + count, stepped);
            engine.searcher.ordering.orderMoves(engine.board, full, count, hashMove, 3);
            ordering.scoreMoves(engine.board, stepped, count, hashMove, 3);
            const Move picked = stepped[pickFirstMove(engine.board, stepped, count)].move;
            sortMoves(engine.board, stepped, count);
            ASSERT_EQ(picked, full[0].move) << fen << " " << h;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(stepped[i].move, full[i].move) << fen << " " << h << " " << i;
                ASSERT_EQ(stepped[i].score, full[i].score) << fen << " " << h << " " << i;
            }

            std::copy(captures, captures + captureCount, full);
            std::copy(captures, captures + captureCount, stepped);
            orderCaptures(engine.board, full, captureCount, hashMove);
            // As the quiescence search scores and picks them: before it knows the table's move.
            scoreCaptures(engine.board, stepped, captureCount, NO_MOVE);
            int firstIndex = pickFirstCapture(engine.board, stepped, captureCount, NO_MOVE);
            firstIndex =
                favourHashCapture(engine.board, stepped, captureCount, hashMove, firstIndex);
            const Move first = stepped[firstIndex].move;
            sortCaptures(engine.board, stepped, captureCount, hashMove);
            ASSERT_EQ(first, full[0].move) << fen << " " << h;
            for (int i = 0; i < captureCount; ++i) {
                ASSERT_EQ(stepped[i].move, full[i].move) << fen << " " << h << " " << i;
                ASSERT_EQ(stepped[i].score, full[i].score) << fen << " " << h << " " << i;
            }
        }
    }
}

TEST_F(OrderingTest, QuietMovesWithEqualHistoryKeepTheirGenerationOrder) {
    MoveEntry list[MAX_MOVES];
    int count = generateMoves(engine.board, list);
    std::vector<Move> generated;
    for (int i = 0; i < count; ++i) generated.push_back(list[i].move);
    engine.searcher.ordering.orderMoves(engine.board, list, count, NO_MOVE, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(list[i].move, generated[size_t(i)]) << i;
        EXPECT_EQ(list[i].score, 1001) << i;
    }
}

TEST_F(OrderingTest, TableMoveKillersAndHistoryScoreInTheirOrder) {
    // From the start position: Nf3, Nc3, e4, d4, a3 and h3 each take a role.
    const Move nf3 = findMove("g1f3"), nc3 = findMove("b1c3"), e4 = findMove("e2e4");
    const Move d4 = findMove("d2d4"), a3 = findMove("a2a3"), h3 = findMove("h2h3");
    const int ply = 4;
    engine.searcher.ordering.mateKiller[ply] = nc3;
    engine.searcher.ordering.killerMove1[ply] = e4;
    engine.searcher.ordering.killerMove2[ply] = d4;
    engine.searcher.ordering.killerMove1[ply - 2] = a3;
    engine.searcher.ordering.killerMove2[ply - 2] = h3;
    engine.searcher.ordering.history[WHITE][moveFrom(nf3)][moveTo(nf3)] = 7;
    struct Case {
        Move move, hashMove;
        int ply, score;
    };
    const Case cases[] = {
        {nf3, nf3, ply, 100000},
        {nc3, NO_MOVE, ply, 90000},
        {nc3, nc3, ply, 100000},
        {e4, NO_MOVE, ply, 46000},
        {d4, NO_MOVE, ply, 45000},
        {a3, NO_MOVE, ply, 36000},
        {h3, NO_MOVE, ply, 35000},
        {nf3, NO_MOVE, ply, 1008},
        // At plies 0 and 1 the grandparent killers are not consulted.
        {a3, NO_MOVE, 1, 1001},
        {h3, NO_MOVE, 0, 1001},
    };
    for (const Case& c : cases) {
        MoveEntry entry{c.move, 0};
        engine.searcher.ordering.orderMoves(engine.board, &entry, 1, c.hashMove, c.ply);
        EXPECT_EQ(entry.score, c.score) << coordinates(c.move) << " at ply " << c.ply;
    }
    // The quiescence scorer gives a quiet move -1 even when it is the table's move.
    MoveEntry quiet{nf3, 0};
    orderCaptures(engine.board, &quiet, 1, nf3);
    EXPECT_EQ(quiet.score, -1);
}

TEST_F(OrderingTest, ATableMoveThatLosesMaterialStillComesFirstInQuiescence) {
    setUp("7k/8/3p4/4p3/8/5N2/8/K7 w - - 0 1");
    Move m = findMove("f3e5");
    MoveEntry entry{m, 0};
    orderCaptures(engine.board, &entry, 1, m);
    EXPECT_EQ(entry.score, 99999);
}

TEST_F(OrderingTest, UnderPromotionsAreQuietForTheOrdering) {
    setUp("8/4P3/8/8/8/8/8/K6k w - - 0 1");
    MoveEntry entry{findMove("e7e8n"), 0};
    engine.searcher.ordering.orderMoves(engine.board, &entry, 1, NO_MOVE, 0);
    EXPECT_EQ(entry.score, 1001);
    orderCaptures(engine.board, &entry, 1, NO_MOVE);
    EXPECT_EQ(entry.score, -1);
}

TEST_F(OrderingTest, CutoffsFeedKillersMateKillerAndHistory) {
    const Move e4 = findMove("e2e4"), d4 = findMove("d2d4");
    const int ply = 3;
    engine.searcher.ordering.recordCutoff(engine.board, e4, 1001, 20, ply, 50);
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], e4);
    EXPECT_EQ(engine.searcher.ordering.killerMove2[ply], NO_MOVE);
    EXPECT_EQ(engine.searcher.ordering.history[WHITE][moveFrom(e4)][moveTo(e4)],
              4); // 2 whole plies, squared

    // The same killer again is not copied into the second slot.
    engine.searcher.ordering.recordCutoff(engine.board, e4, 46000, 24, ply, 50);
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], e4);
    EXPECT_EQ(engine.searcher.ordering.killerMove2[ply], NO_MOVE);
    EXPECT_EQ(engine.searcher.ordering.history[WHITE][moveFrom(e4)][moveTo(e4)], 13);

    // A new killer pushes the old one down.
    engine.searcher.ordering.recordCutoff(engine.board, d4, 1001, 8, ply, 50);
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], d4);
    EXPECT_EQ(engine.searcher.ordering.killerMove2[ply], e4);

    // Equal captures (40000) become killers; winning captures and the hash move do not.
    const Move n = NO_MOVE + 12345;
    engine.searcher.ordering.recordCutoff(engine.board, n, 40000, 8, ply, 50);
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], n);
    engine.searcher.ordering.recordCutoff(engine.board, e4, 50000, 8, ply, 50);
    engine.searcher.ordering.recordCutoff(engine.board, e4, 100000, 8, ply, 50);
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], n);
    EXPECT_EQ(engine.searcher.ordering.mateKiller[ply], NO_MOVE);

    // A mate score makes a mate killer whatever the order score; promotions are no killers.
    setUp("8/4P3/8/8/8/8/8/K6k w - - 0 1");
    const Move promotion = findMove("e7e8r");
    engine.searcher.ordering.recordCutoff(engine.board, promotion, 1001, 16, ply, 31990);
    EXPECT_EQ(engine.searcher.ordering.mateKiller[ply], promotion);
    EXPECT_NE(engine.searcher.ordering.killerMove1[ply], promotion);
    engine.searcher.ordering.recordCutoff(engine.board, e4, 1001, 16, ply + 1, -31745);
    EXPECT_EQ(engine.searcher.ordering.mateKiller[ply + 1], e4);
    engine.searcher.ordering.recordCutoff(engine.board, d4, 1001, 16, ply + 2, 31744);
    EXPECT_EQ(engine.searcher.ordering.mateKiller[ply + 2], NO_MOVE);

    engine.searcher.ordering.clear();
    EXPECT_EQ(engine.searcher.ordering.killerMove1[ply], NO_MOVE);
    EXPECT_EQ(engine.searcher.ordering.killerMove2[ply], NO_MOVE);
    EXPECT_EQ(engine.searcher.ordering.mateKiller[ply], NO_MOVE);
    EXPECT_EQ(engine.searcher.ordering.history[WHITE][moveFrom(e4)][moveTo(e4)], 0);
}

TEST_F(OrderingTest, HistoryCreditStopsBelowOverflow) {
    const Move e4 = findMove("e2e4");
    int32_t& counter = engine.searcher.ordering.history[WHITE][moveFrom(e4)][moveTo(e4)];
    counter = INT32_MAX - 2000;
    engine.searcher.ordering.recordCutoff(engine.board, e4, 1001, 8 * 60, 5, 0);
    EXPECT_EQ(counter, INT32_MAX - 1001);
    MoveEntry entry{e4, 0};
    engine.searcher.ordering.orderMoves(engine.board, &entry, 1, NO_MOVE, 0);
    EXPECT_EQ(entry.score, INT32_MAX);
}

} // namespace
