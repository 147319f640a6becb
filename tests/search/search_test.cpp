// The search: quiescence, the alpha-beta node (mates, draws, the horizon, null move,
// extensions), the root and iterative deepening (limits, reports, fallback, book, delivery),
// the clock budget, and determinism of depth- and node-limited searches.
#include "board/zobrist.h"
#include "eval/evaluate.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/search.h"
#include "support/search_fixture.h"

namespace {

// ---- Quiescence --------------------------------------------------------------------------

using QuiescenceTest = SearchTest;

TEST_F(QuiescenceTest, WithoutCapturesTheResultIsTheStandPatWithinTheWindow) {
    // The start position has no capture; its evaluation decides.
    const int stand = evaluate(board(), -INFINITE_SCORE, INFINITE_SCORE, 0);
    struct Case {
        int alpha, beta, result;
    };
    const Case cases[] = {
        {-100, 100, stand},
        {stand + 5, stand + 50, stand + 5},
        {stand - 50, stand, stand},
        {stand - 50, stand - 10, stand - 10},
    };
    for (const Case& c : cases) {
        engine.searcher.nodeCount = 0;
        EXPECT_EQ(engine.searcher.quiesce(1, PLY_STRIDE, c.alpha, c.beta, 1), c.result)
            << c.alpha << " " << c.beta;
        EXPECT_EQ(engine.searcher.nodeCount, 1u);
    }
}

TEST_F(QuiescenceTest, AStandPatAtOrAboveBetaReturnsBetaBeforeTheTableIsRead) {
    // An exact entry would answer 777 if it were read.
    engine.hashTable.store(board().hashKey, NO_MOVE, BoundExact, 0, 777);
    const int stand = evaluate(board(), -INFINITE_SCORE, INFINITE_SCORE, 0);
    EXPECT_EQ(engine.searcher.quiesce(1, PLY_STRIDE, stand - 20, stand, 1), stand);
    EXPECT_EQ(engine.searcher.quiesce(1, PLY_STRIDE, stand - 20, stand + 1, 1), 777);
}

TEST_F(QuiescenceTest, AnUpperBoundAtTheRaisedAlphaCutsOff) {
    // White can take a loose rook, which would lift the score far above the stand pat.
    setUp("4k3/7p/8/3r4/8/8/3Q3P/4K3 w - - 0 1");
    const int stand = evaluate(board(), -INFINITE_SCORE, INFINITE_SCORE, 0);
    const int alpha = stand - 100; // the stand pat raises it to `stand`
    engine.searcher.nodeCount = 0;
    const int searched = engine.searcher.quiesce(1, PLY_STRIDE, alpha, INFINITE_SCORE, 1);
    EXPECT_GT(searched, stand + 300);
    EXPECT_GT(engine.searcher.nodeCount, 1u);

    engine.hashTable.store(board().hashKey, NO_MOVE, BoundUpper, 0, stand);
    engine.searcher.nodeCount = 0;
    EXPECT_EQ(engine.searcher.quiesce(1, PLY_STRIDE, alpha, INFINITE_SCORE, 1), stand);
    EXPECT_EQ(engine.searcher.nodeCount, 1u);
}

TEST_F(QuiescenceTest, ALosingCaptureIsNotSearched) {
    setUp("7k/8/3p4/4p3/8/5N2/8/K7 w - - 0 1");
    const int stand = evaluate(board(), -INFINITE_SCORE, INFINITE_SCORE, 0);
    engine.searcher.nodeCount = 0;
    EXPECT_EQ(engine.searcher.quiesce(1, PLY_STRIDE, -INFINITE_SCORE, INFINITE_SCORE, 1), stand);
    EXPECT_EQ(engine.searcher.nodeCount, 1u);
}

TEST_F(QuiescenceTest, AtThePlyLimitTheEvaluationIsReturnedUncounted) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (int exact = 0; exact <= 1; ++exact) {
        engine.searcher.nodeCount = 0;
        EXPECT_EQ(engine.searcher.quiesce(PLY_LIMIT, 0, -30, 30, exact),
                  evaluate(board(), -30, 30, !exact));
        EXPECT_EQ(engine.searcher.nodeCount, 0u);
    }
}

// ---- The alpha-beta node -----------------------------------------------------------------

using AlphaBetaTest = SearchTest;

TEST_F(AlphaBetaTest, MateScoresCountPliesFromTheRoot) {
    setUp("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    SearchPv pv;
    pv.clear();
    EXPECT_EQ(engine.searcher.rootSearch(8, -INFINITE_SCORE, INFINITE_SCORE, pv), 31999);
    ASSERT_GE(pv.count, 1u);
    EXPECT_EQ(coordinates(pv.moves[0]), "a1a8");
    EXPECT_EQ(pv.scores[0], 31999);

    enter("a1a8", NodePv);
    SearchPv node;
    node.clear();
    node.count = 5;
    EXPECT_EQ(
        engine.searcher.alphaBeta(16, PLY_STRIDE, -INFINITE_SCORE, INFINITE_SCORE, node, 1, 1),
        -31999);
    EXPECT_EQ(node.count, 0u);
    node.clear();
    EXPECT_EQ(
        engine.searcher.alphaBeta(16, PLY_STRIDE, -INFINITE_SCORE, INFINITE_SCORE, node, 1, 3),
        3 - 32000);
}

TEST_F(AlphaBetaTest, MatedAndStalematedRootsScoreWithAnEmptyVariation) {
    struct Case {
        const char* fen;
        int score;
    };
    const Case cases[] = {
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", -32000},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 0},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        SearchPv pv;
        pv.clear();
        EXPECT_EQ(engine.searcher.rootSearch(16, -INFINITE_SCORE, INFINITE_SCORE, pv), c.score)
            << c.fen;
        EXPECT_EQ(pv.count, 0u);
        EXPECT_EQ(pv.moves[0], NO_MOVE);
        EXPECT_EQ(pv.scores[0], c.score) << "the report reads the score here";
    }
}

TEST_F(AlphaBetaTest, TheFiftyMoveRuleDrawsBeforeTheTableIsRead) {
    setUp("4k3/8/8/8/8/8/8/QQ2K3 w - - 99 80");
    enter("e1d2", NodeCut);
    ASSERT_EQ(board().fiftyCounter, 100);
    engine.hashTable.store(board().hashKey, NO_MOVE, BoundExact, 200, -5000);
    SearchPv pv;
    pv.clear();
    engine.searcher.nodeCount = 0;
    EXPECT_EQ(engine.searcher.alphaBeta(16, PLY_STRIDE, -1, 0, pv, 1, 1), 0);
    EXPECT_EQ(engine.searcher.nodeCount, 1u);
}

TEST_F(AlphaBetaTest, APositionOfTheGameRepeatedInTheSearchIsADraw) {
    for (const char* text : {"g1f3", "g8f6", "f3g1", "f6g8"})
        ASSERT_TRUE(engine.playCoordinateMove(text)) << text;
    loadRoot();
    const uint32_t gamePositions = root().repetitionCount;
    enter("g1f3", NodePv); // the position after the game's first move
    SearchPv pv;
    pv.clear();
    engine.searcher.nodeCount = 0;
    EXPECT_EQ(engine.searcher.alphaBeta(40, PLY_STRIDE, -500, 500, pv, 1, 1), 0);
    EXPECT_EQ(engine.searcher.nodeCount, 1u);
    EXPECT_EQ(root().repetitionCount, gamePositions) << "the node's entry is popped";
}

TEST_F(AlphaBetaTest, TheRepetitionWalkStopsAtTheFirstIrreversiblePosition) {
    // Behind the game's two moves, entries are laid out by hand: older positions first.
    ASSERT_TRUE(engine.playCoordinateMove("g1f3"));
    ASSERT_TRUE(engine.playCoordinateMove("g8f6"));
    loadRoot();
    const Move knightBack = findMove("f3g1");
    makeMove(board(), knightBack);
    const uint64_t key = board().hashKey; // a quiet knight move led here
    unmakeMove(board(), knightBack);
    struct Case {
        std::vector<RepetitionEntry> older;
        bool draw;
    };
    const Case cases[] = {
        {{{key, 0}, {1, 0}}, true},
        {{{key, 0}, {1, 1}}, false}, // an irreversible position in between
        {{{key, 1}}, true},          // the irreversible entry is still compared
        {{{key, 0}, {key ^ 1, 1}, {2, 0}}, false},
    };
    for (const Case& c : cases) {
        engine.hashTable.clear();
        root().repetitionCount = 0;
        for (const RepetitionEntry& entry : c.older)
            root().repetitions[root().repetitionCount++] = entry;
        makeMove(board(), knightBack);
        UndoRecord& record = board().undoStack[board().undoCount - 1];
        record.checkFlag = 0;
        record.nodeKind = NodeCut;
        SearchPv pv;
        pv.clear();
        engine.searcher.nodeCount = 0;
        engine.searcher.alphaBeta(16, PLY_STRIDE, -1, 0, pv, 1, 1);
        unmakeMove(board(), knightBack);
        EXPECT_EQ(engine.searcher.nodeCount == 1, c.draw) << c.older.size();
    }
}

TEST_F(AlphaBetaTest, BelowOnePlyTheNodeStoresTheQuiescenceResult) {
    setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    enter("f3e5", NodeCut);
    const uint64_t key = board().hashKey;
    struct Case {
        int alpha, beta;
    };
    for (const Case& c : {Case{-1000, 1000}, Case{-1, 0}, Case{300, 301}, Case{-301, -300}}) {
        engine.hashTable.clear();
        SearchPv pv;
        pv.clear();
        pv.count = 3;
        const int s = engine.searcher.alphaBeta(7, PLY_STRIDE, c.alpha, c.beta, pv, 1, 1);
        EXPECT_EQ(pv.count, 0u);
        EXPECT_EQ(s, engine.searcher.quiesce(1, PLY_STRIDE, c.alpha, c.beta, 0));
        const std::optional<HashEntry> entry = engine.hashTable.probe(key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->move, NO_MOVE);
        EXPECT_EQ(entry->depth(), 7);
        EXPECT_EQ(entry->score(), s);
        const Bound bound = s >= c.beta ? BoundLower : s <= c.alpha ? BoundUpper : BoundExact;
        EXPECT_EQ(entry->bound(), bound) << c.alpha << " " << c.beta;
    }
}

TEST_F(AlphaBetaTest, TheNullMoveIsTriedOnlyWhereItIsSound) {
    // The node's side is far ahead, so any move and the null move alike fail high against a
    // beta of -5000. A null-move cutoff stores no move; a real move's cutoff stores it.
    struct Case {
        const char* fen;
        const char* entry; // the move that leads to the node
        uint8_t kind;
        int nullAllowed;
        bool nullCutoff;
        const char* why;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1", "e8d7", NodeCut, 1, true, "baseline"},
        {"4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1", "e8d7", NodeAll, 1, true, "all node"},
        {"4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1", "e8d7", NodePv, 1, false, "pv node"},
        {"4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1", "e8d7", NodeCut, 0, false, "after a null move"},
        {"3k4/8/8/8/8/8/8/1Q2K3 b - - 0 1", "d8d7", NodeCut, 1, true, "a queen"},
        {"3k4/8/8/8/8/8/8/1N2K3 b - - 0 1", "d8d7", NodeCut, 1, false, "a knight only"},
        {"3k4/8/8/8/8/8/PPPPP3/4K3 b - - 0 1", "d8c7", NodeCut, 1, false, "pawn ending"},
        {"4k3/8/8/8/8/8/r7/1Q2K2R b - - 0 1", "a2e2", NodeCut, 1, false, "in check"},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        enter(c.entry, c.kind);
        SearchPv pv;
        pv.clear();
        const int alpha = c.kind == NodePv ? -6000 : -5001;
        EXPECT_EQ(engine.searcher.alphaBeta(16, PLY_STRIDE, alpha, -5000, pv, c.nullAllowed, 1),
                  -5000)
            << c.why;
        const std::optional<HashEntry> entry = engine.hashTable.probe(board().hashKey);
        ASSERT_TRUE(entry) << c.why;
        EXPECT_EQ(entry->bound(), BoundLower) << c.why;
        EXPECT_EQ(entry->move == NO_MOVE, c.nullCutoff) << c.why;
    }
}

TEST_F(AlphaBetaTest, TheNullMoveReductionGrowsToThreePliesAtDepth49) {
    for (int depth : {48, 49}) {
        setUp("4k3/8/8/8/8/8/8/RQ2K3 b - - 0 1");
        engine.hashTable.clear();
        enter("e8d7", NodeCut);
        const uint64_t passedKey = board().hashKey ^ zobristKeys.sideKey;
        SearchPv pv;
        pv.clear();
        engine.searcher.alphaBeta(depth, PLY_STRIDE, -5001, -5000, pv, 1, 1);
        const std::optional<HashEntry> entry = engine.hashTable.probe(passedKey);
        ASSERT_TRUE(entry) << depth;
        EXPECT_EQ(entry->depth(), depth == 48 ? 24 : 17);
    }
}

TEST_F(AlphaBetaTest, InternalDeepeningOnTheVariationAfterAQuietMoveMeetsItsOwnRepetition) {
    // At a principal-variation node of depth 32 without a table move, the shallower search
    // runs on the same position. After a quiet move it finds the node's own repetition entry
    // and returns at once: one node more than without it (nullAllowed 0 turns it off, and a
    // variation node tries no null move anyway). After a capture it really searches.
    struct Case {
        const char* fen;
        const char* entry;
        bool searches;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "g1f3", false},
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", "f3e5", true},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        enter(c.entry, NodePv);
        uint64_t nodes[2];
        for (int nullAllowed = 0; nullAllowed <= 1; ++nullAllowed) {
            engine.hashTable.clear();
            engine.searcher.ordering.clear();
            engine.searcher.nodeCount = 0;
            SearchPv pv;
            engine.searcher.alphaBeta(32, PLY_STRIDE, -INFINITE_SCORE, INFINITE_SCORE, pv,
                                      nullAllowed, 1);
            nodes[nullAllowed] = engine.searcher.nodeCount;
        }
        if (c.searches)
            EXPECT_GT(nodes[1], nodes[0] + 100) << c.entry;
        else
            EXPECT_EQ(nodes[1], nodes[0] + 1) << c.entry;
    }
}

TEST(SearchExtensions, OnePlyAtMostForCheckThreatSeventhRankAndRecapture) {
    const Move bxc6 = makeMoveWord(B5, C6, BISHOP, KNIGHT);
    const Move nxc6 = makeMoveWord(D4, C6, KNIGHT, BISHOP); // answers a bishop capture
    const Move bishopTakesBishop = makeMoveWord(E4, C6, BISHOP, BISHOP);
    const Move rxc6 = makeMoveWord(C1, C6, ROOK, BISHOP);
    const Move pxc6 = makeMoveWord(B5, C6, PAWN, BISHOP);
    const Move quiet = makeMoveWord(G1, F3, KNIGHT);
    const Move b5c6Quiet = makeMoveWord(B5, C6, BISHOP);
    const Move whitePawn7 = makeMoveWord(E6, E7, PAWN);
    const Move blackPawn2 = makeMoveWord(E3, E2, PAWN);
    struct Case {
        Move m, previous;
        int mover;
        bool check, threat;
        int ext;
    };
    const Case cases[] = {
        {quiet, 0, WHITE, false, false, 0},
        {quiet, 0, WHITE, true, false, 8},
        {quiet, 0, WHITE, false, true, 4},
        {quiet, 0, WHITE, true, true, 8},
        {whitePawn7, 0, WHITE, false, false, 8},
        {blackPawn2, 0, BLACK, false, false, 8},
        {whitePawn7, 0, BLACK, false, false, 0},
        // A recapture answers a capture by a piece of the captured type on the same square.
        {rxc6, bishopTakesBishop, BLACK, false, false, 6},
        {rxc6, bishopTakesBishop, BLACK, false, true, 8},
        {rxc6, bxc6, BLACK, false, false, 0}, // bishop took a knight: not like for like
        {pxc6, bishopTakesBishop, BLACK, false, false, 6},
        {nxc6, bishopTakesBishop, BLACK, false, false, 6},
        {rxc6, b5c6Quiet, BLACK, false, false, 0}, // the previous move took nothing
        {makeMoveWord(C1, A1, ROOK, BISHOP), 0, BLACK, false, false, 0}, // after a null move
        {makeMoveWord(C1, C6, ROOK, PAWN), makeMoveWord(B5, C6, PAWN, PAWN), BLACK, false, false,
         0}, // pawns do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveExtension(c.m, c.previous, c.mover, c.check, c.threat), c.ext)
            << coordinates(c.m) << " after " << coordinates(c.previous);
}

// ---- Root search and iterative deepening -------------------------------------------------

using ThinkTest = SearchTest;

TEST_F(ThinkTest, DepthOneGivesOneReportAndPlaysTheMove) {
    for (int32_t depth : {1, 0}) {
        engine.newGame();
        engine.reports.clear();
        think(LimitDepth, depth);
        ASSERT_EQ(engine.reports.size(), 1u) << depth;
        EXPECT_EQ(engine.reports[0].depth, 1);
        const Move played = engine.reports[0].pv.moves[0];
        EXPECT_NE(played, NO_MOVE);
        EXPECT_EQ(engine.searchMove, played);
        EXPECT_EQ(engine.bestMove, played);
        EXPECT_EQ(engine.game.gameRecordLength, 1);
        EXPECT_EQ(engine.game.gameRecord[0], played);
        EXPECT_EQ(engine.game.repetitionCount, 1u);
        EXPECT_EQ(engine.board.sideToMove, BLACK);
        EXPECT_EQ(engine.thinking, 0);
    }
    EXPECT_EQ(engine.bestMoves, 2);
}

TEST_F(ThinkTest, ADepthLimitedSearchReportsEveryDepthInTurn) {
    think(LimitDepth, 5);
    ASSERT_EQ(engine.reports.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(engine.reports[i].depth, int(i) + 1);
        EXPECT_GE(engine.reports[i].pv.count, 1u);
        if (i > 0) {
            EXPECT_GT(engine.reports[i].nodes, engine.reports[i - 1].nodes);
        }
    }
    EXPECT_EQ(engine.searchMove, engine.reports[4].pv.moves[0]);
    EXPECT_EQ(engine.reports[4].nodes, engine.searcher.nodeCount);
}

TEST_F(ThinkTest, AScoreOnTheWindowEdgeIsSearchedAgainWithTheFullWindow) {
    // Depth 1 sees about +3.5; depth 2 finds a mate in two, far above the window of +/-40:
    // the fail-hard root returns exactly beta, which counts as failed, so the same depth is
    // searched again with the full window and reported once, with the mate score.
    setUp("6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1");
    think(LimitDepth, 3);
    ASSERT_EQ(engine.reports.size(), 3u);
    const int first = engine.reports[0].pv.scores[0];
    EXPECT_LT(first, MATE_BOUND);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(engine.reports[i].depth, int(i) + 1);
        EXPECT_EQ(engine.reports[i].pv.scores[0], 31997) << i;
    }
}

// A ponder search takes on the clock at the ponderhit, whenever it comes. With one legal move
// the clock search ends after its next iteration; when that iteration failed its window it has
// no variation, and the move is the last completed iteration's, never none.
TEST_F(ThinkTest, PonderhitWithOneLegalMovePlaysItWheneverItComes) {
    for (int hitAt = 1; hitAt <= 16; ++hitAt) {
        setUp("6k1/pp3p1p/8/P3p1P1/P2b4/6PP/4r2K/8 w - - 0 37"); // only Kh1 escapes the check
        engine.hashTable.clear();
        setLimit(engine, LimitClock, 0);
        engine.limits.movesToGo = 0;
        engine.limits.remainingTime[WHITE] = 2000;
        SearchLimits ponder = engine.limits;
        ponder.mode = SearchMode::Ponder;
        int polls = 0;
        engine.inputWaiting = [&](RecordingEngine&) { return ++polls == hitAt; };
        engine.command = [](RecordingEngine& e) { e.ponderHit(); };
        engine.go(ponder);
        EXPECT_EQ(coordinates(engine.searchMove), "h2h1") << "ponderhit at poll " << hitAt;
        EXPECT_FALSE(engine.pondering());
    }
    engine.inputWaiting = nullptr;
}

TEST_F(ThinkTest, MatedAndStalematedSidesPlayNothing) {
    struct Case {
        const char* fen;
        SearchLimit mode;
        int32_t value;
        size_t reports;
        int score;
    };
    const Case cases[] = {
        // One report, whatever the limit: deeper iterations would only repeat it.
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", LimitDepth, 4, 1, -32000},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", LimitDepth, 3, 1, 0},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", LimitClock, 0, 1, -32000},
        {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", LimitMoveTime, 100000, 1, -32000},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", LimitInfinite, 0, 1, 0},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        engine.reports.clear();
        engine.bestMove = 0x1234;
        think(c.mode, c.value);
        EXPECT_EQ(engine.reports.size(), c.reports) << c.fen;
        for (const RecordingEngine::Report& report : engine.reports) {
            EXPECT_EQ(report.pv.count, 0u);
            EXPECT_EQ(report.pv.scores[0], c.score);
        }
        EXPECT_EQ(engine.searchMove, NO_MOVE);
        EXPECT_EQ(engine.bestMove, Move(0x1234)) << "left as it was";
        EXPECT_EQ(engine.game.gameRecordLength, 0);
    }
}

TEST_F(ThinkTest, AMateInOneUnderTheClockStopsAfterTheSixthIteration) {
    setUp("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
    think(LimitClock, 0);
    ASSERT_EQ(engine.reports.size(), 6u);
    EXPECT_EQ(engine.reports[5].pv.scores[0], 31999);
    EXPECT_EQ(coordinates(engine.searchMove), "a1a8");
}

TEST_F(ThinkTest, OneLegalMoveUnderTheClockIsPlayedAfterOneIteration) {
    setUp("k7/8/8/8/8/8/1q6/K7 w - - 0 1");
    think(LimitClock, 0);
    EXPECT_EQ(engine.reports.size(), 1u);
    EXPECT_EQ(coordinates(engine.searchMove), "a1b2");
    EXPECT_EQ(engine.searcher.onlyOneMove, 1u);
}

TEST_F(ThinkTest, ANodeLimitStopsAtExactlyThatCount) {
    for (int32_t limit : {1000, 12345, 54321}) {
        engine.newGame();
        engine.bookEnabled = 0;
        think(LimitNodes, limit);
        EXPECT_EQ(engine.searcher.nodeCount, uint64_t(limit));
        EXPECT_NE(engine.searchMove, NO_MOVE);
        EXPECT_TRUE(engine.stopSignal.raised());
    }
}

// With helpers, a node limit counts every thread's nodes: the main searcher stops short of it
// by what the helpers searched (they share their counts every poll, and a helper the system
// gives no processor for the whole search is the only way this could fail).
TEST_F(ThinkTest, WithHelpersTheNodeLimitCountsEveryThread) {
    constexpr int32_t LIMIT = 400000;
    engine.setThreads(4);
    engine.newGame();
    engine.bookEnabled = 0;
    think(LimitNodes, LIMIT);
    engine.setThreads(1); // joins the helpers
    EXPECT_NE(engine.searchMove, NO_MOVE);
    EXPECT_TRUE(engine.stopSignal.raised());
    EXPECT_LT(engine.searcher.nodeCount, uint64_t(LIMIT));
    EXPECT_GT(engine.searcher.nodeCount, 0u);
}

TEST_F(ThinkTest, AStopEarlyInTheSecondIterationFallsBackToTheFirstLegalMove) {
    // White is a knight up, so the second iteration's window lies above 0 and a stop at its
    // first node leaves no move; the fallback reports depth 1 with score 0.
    setUp("4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1");
    engine.searcher.timeControl.pollInterval = 1;
    engine.inputWaiting = [](RecordingEngine& e) { return e.reports.size() == 1; };
    engine.command = [](RecordingEngine& e) { e.stopSignal.raise(); };
    think(LimitDepth, 5);
    ASSERT_EQ(engine.reports.size(), 2u);
    EXPECT_GT(engine.reports[0].pv.scores[0], 40);
    EXPECT_EQ(engine.reports[1].depth, 1);
    EXPECT_EQ(engine.reports[1].pv.count, 1u);
    EXPECT_EQ(engine.reports[1].pv.scores[0], 0);
    EXPECT_EQ(engine.searchMove, engine.reports[1].pv.moves[0]);
    EXPECT_NE(engine.searchMove, NO_MOVE);
}

TEST_F(ThinkTest, AStopEarlyInALaterIterationKeepsTheLastCompletedMove) {
    // The same stop at the first node of the third iteration: its window lies above 0, so it
    // has no move of its own, and the second iteration's move is played.
    setUp("4k3/pppp4/8/8/8/8/PPPP4/1N2K3 w - - 0 1");
    engine.searcher.timeControl.pollInterval = 1;
    engine.inputWaiting = [](RecordingEngine& e) { return e.reports.size() == 2; };
    engine.command = [](RecordingEngine& e) { e.stopSignal.raise(); };
    think(LimitDepth, 5);
    ASSERT_EQ(engine.reports.size(), 2u);
    EXPECT_GT(engine.reports[1].pv.scores[0], 40);
    EXPECT_EQ(engine.searchMove, engine.reports[1].pv.moves[0]);
}

TEST_F(ThinkTest, AStopInTheFirstIterationStillPlaysALegalMove) {
    // Every mode: a stop before any iteration completed still gives a move to play.
    for (SearchLimit mode : {LimitInfinite, LimitClock, LimitMoveTime, LimitDepth}) {
        engine.newGame();
        engine.bookEnabled = 0;
        engine.reports.clear();
        engine.searcher.timeControl.pollInterval = 1;
        engine.inputWaiting = [](RecordingEngine& e) { return e.searcher.nodeCount >= 5; };
        engine.command = [](RecordingEngine& e) { e.stopSignal.raise(); };
        think(mode, 8);
        EXPECT_NE(engine.searchMove, NO_MOVE) << mode;
        EXPECT_EQ(engine.game.gameRecordLength, 1) << mode;
    }
    // A one-node budget too.
    engine.newGame();
    engine.bookEnabled = 0;
    engine.inputWaiting = nullptr;
    think(LimitNodes, 1);
    EXPECT_NE(engine.searchMove, NO_MOVE);
}

TEST_F(ThinkTest, AStopCommandEndsAnInfiniteSearchWithOneMove) {
    engine.inputWaiting = [](RecordingEngine& e) { return e.searcher.nodeCount > 100000; };
    engine.command = [](RecordingEngine& e) { e.stopSignal.raise(); };
    think(LimitInfinite, 0);
    EXPECT_EQ(engine.bestMoves, 1);
    EXPECT_NE(engine.searchMove, NO_MOVE);
    EXPECT_GE(engine.reports.size(), 1u);
    EXPECT_EQ(engine.searchMove, engine.reports.back().pv.moves[0]);
    EXPECT_LT(engine.searcher.nodeCount, 100000u + 2 * engine.searcher.timeControl.pollInterval);
    EXPECT_EQ(engine.game.repetitionCount, 1u) << "every search entry was popped";
}

// Past the first second the root names each move as its search begins. A stop in the middle
// of an iteration ends the naming with the move under search: the moves after it are never
// searched, so a GUI must not hear of them.
TEST_F(ThinkTest, AStopEndsTheRootMoveNamesWithTheMoveUnderSearch) {
    constexpr int START_POSITION_MOVES = 20;
    size_t namedAtStop = 0;
    engine.inputWaiting = [](RecordingEngine& e) {
        return !e.namedRootMoves.empty() && e.namedRootMoves.back().number < START_POSITION_MOVES;
    };
    engine.command = [&](RecordingEngine& e) {
        namedAtStop = e.namedRootMoves.size();
        e.stopSignal.raise();
    };
    think(LimitInfinite, 0);
    ASSERT_GT(namedAtStop, 0u);
    EXPECT_EQ(engine.namedRootMoves.size(), namedAtStop)
        << "named after the stop: from number "
        << engine.namedRootMoves[namedAtStop - 1].number + 1;
    EXPECT_NE(engine.searchMove, NO_MOVE);
}

TEST_F(ThinkTest, TheBookIsAskedInTheFirstNineteenMovesOnly) {
    // Nineteen knight moves, then the book holds a move for the position.
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(engine.playCoordinateMove(moves[i % 4]));
    const Move bookMove = findMove("f6g8");
    engine.openingBook.insert(engine.board.hashKey, bookMove, 10, 50, 50);
    engine.bookEnabled = 1;
    engine.stopSignal.raise();
    engine.searcher.ordering.killerMove1[3] = 777;
    think(LimitDepth, 2);
    EXPECT_EQ(engine.searchMove, bookMove);
    EXPECT_TRUE(engine.reports.empty()) << "a book move is not reported";
    EXPECT_EQ(engine.searcher.nodeCount, 0u);
    EXPECT_TRUE(engine.stopSignal.raised()) << "not cleared for a book move";
    EXPECT_EQ(engine.searcher.ordering.killerMove1[3], 777u) << "ordering tables kept";
    EXPECT_EQ(engine.game.gameRecordLength, 20);

    // A GUI analysing (UCI_AnalyseMode) gets the search's score and line instead.
    engine.reports.clear();
    engine.settings.analyseMode = true;
    engine.undoMove();
    think(LimitDepth, 2);
    EXPECT_EQ(engine.reports.size(), 2u);
    engine.settings.analyseMode = false;
    engine.undoMove();
    think(LimitDepth, 2);
    EXPECT_EQ(engine.searchMove, bookMove) << "and the book again once the GUI is done";
    engine.reports.clear();

    // With twenty moves in the record the book is not asked.
    engine.openingBook.insert(engine.board.hashKey, findMove("g1f3"), 10, 50, 50);
    think(LimitDepth, 2);
    EXPECT_EQ(engine.reports.size(), 2u);
    EXPECT_GT(engine.searcher.nodeCount, 0u);
}

TEST_F(ThinkTest, TheClockSetsTheHardLimit) {
    setUp("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1"); // ends at once
    engine.limits.remainingTime[BLACK] = 60000;
    think(LimitClock, 0);
    EXPECT_EQ(engine.searcher.timeControl.timeBudget, 1500000u);
    think(LimitMoveTime, 250000);
    EXPECT_EQ(engine.searcher.timeControl.timeBudget, 250000u);
    think(LimitInfinite, 0);
    EXPECT_EQ(engine.searcher.timeControl.timeBudget, 4294967295u);
}

// Several limits in one go: each applies and the search ends at the first one reached; a
// clock beside a fixed time keeps to the shorter budget. With one limit only the budget is
// the limit's own (above).
TEST_F(ThinkTest, EveryLimitOfOneGoApplies) {
    struct Case {
        SearchLimit mode, also;
        int32_t modeValue, alsoValue;
        size_t reports;  // 0: not fixed by the limits
        uint64_t nodes;  // 0: not fixed by the limits
        uint32_t budget; // microseconds; 0: not timed
    };
    const Case cases[] = {
        {LimitDepth, LimitNodes, 30, 3000, 0, 3000, 0},           // the node count comes first
        {LimitNodes, LimitDepth, 50000000, 3, 3, 0, 0},           // the depth comes first
        {LimitMoveTime, LimitDepth, 60000000, 3, 3, 0, 60000000}, // go depth 3 movetime 60000
        {LimitClock, LimitDepth, 0, 3, 3, 0, 100000},             // the clock with a depth
        {LimitClock, LimitMoveTime, 0, 5000000, 0, 0, 100000},    // the clock is shorter
        {LimitMoveTime, LimitClock, 50000, 0, 0, 0, 50000},       // the fixed time is shorter
        {LimitClock, LimitNodes, 0, 4000, 0, 4000, 100000},
    };
    for (const Case& c : cases) {
        setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
        engine.hashTable.clear();
        engine.reports.clear();
        engine.limits.remainingTime[WHITE] = 4000; // 100 ms a move
        engine.limits.movesToGo = 0;
        engine.limits.set(c.mode, c.modeValue);
        engine.limits.add(c.also, c.alsoValue);
        engine.searcher.timeControl.timeBudget = 0;
        engine.startThinking();
        const std::string what = std::to_string(c.mode) + " with " + std::to_string(c.also);
        EXPECT_NE(engine.searchMove, NO_MOVE) << what;
        if (c.reports) {
            EXPECT_EQ(engine.reports.size(), c.reports) << what;
        }
        if (c.nodes) {
            EXPECT_EQ(engine.searcher.nodeCount, c.nodes) << what;
        }
        EXPECT_EQ(engine.searcher.timeControl.timeBudget, c.budget) << what;
    }
}

// A search of a depth or a node count ends once a mate is sure, as a clock search does (a
// mate score in two iterations, the next one past depth 6), with the mate's move and score;
// the bench searches through it.
TEST_F(ThinkTest, ASureMateEndsADepthOrNodeSearch) {
    struct Case {
        const char* fen;
        SearchLimit mode;
        int32_t value;
        bool throughMates;
        size_t reports;
        const char* move;
        int score;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", LimitDepth, 12, false, 6, "a1a8", 31999},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", LimitNodes, 50000000, false, 6, "a1a8", 31999},
        {"4N3/4R3/7p/8/pK4p1/P5Q1/7P/5k2 w - - 0 1", LimitDepth, 12, false, 6, "e7e1", 31999},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", LimitDepth, 8, true, 8, "a1a8", 31999},
        // A depth no deeper than the sure depth is searched whole.
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", LimitDepth, 5, false, 5, "a1a8", 31999},
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        engine.hashTable.clear();
        engine.reports.clear();
        engine.limits.throughMates = c.throughMates;
        think(c.mode, c.value);
        ASSERT_EQ(engine.reports.size(), c.reports) << c.fen;
        EXPECT_EQ(engine.reports.back().pv.scores[0], c.score) << c.fen;
        EXPECT_EQ(coordinates(engine.searchMove), c.move) << c.fen;
    }
    engine.limits.throughMates = false;
}

struct BudgetCase {
    float remaining;
    int32_t increment;
    uint32_t movesToGo;
    uint32_t budget;
};

TEST_F(ThinkTest, ClockBudgets) {
    const BudgetCase cases[] = {
        {60000, 0, 0, 1500000},
        {60000, 1000, 0, 2500000},
        {60000, 0, 10, 6000000},
        {60000, 0, 1, 30000000},
        {60000, -500, 0, 1500000}, // a negative increment is ignored
        {10000, 100, 0, 350000},
        {300000, 0, 40, 7500000},
        // Clocks at or below zero still give a small positive budget.
        {0, 0, 0, 10000},
        {-1500, 0, 0, 10000},
        {-1500, 2000, 0, 10000},
        {0, 0, 1, 10000},
        // An increment larger than the clock can bear: at most half the clock less a 250 ms
        // reserve, and below that far less than the increment, so that the clock builds up
        // again; at 1+0.01 it stays at about 520 ms.
        {1000, 2000, 0, 250000},
        {600, 1000, 0, 50000},
        {400, 1000, 0, 2000},
        {100, 10, 0, 2000},
        {520, 10, 0, 10000},
        {2000, 10, 0, 60000},
        // Huge clocks saturate instead of wrapping.
        {2.0e9f, 0, 0, 4294967295u},
        {2.0e9f, 0, 1, 4294967295u},
    };
    for (const BudgetCase& c : cases) {
        engine.limits.remainingTime[WHITE] = c.remaining;
        engine.limits.increment[WHITE] = c.increment;
        engine.limits.movesToGo = c.movesToGo;
        EXPECT_EQ(
            ::clockBudget(engine.limits, engine.settings.moveOverheadMs, engine.board.sideToMove),
            c.budget)
            << c.remaining << " ms, +" << c.increment << ", " << c.movesToGo << " to go";
    }
    // The side to move's clock counts.
    setUp("4k3/8/8/8/8/8/8/4K3 b - - 0 1");
    engine.limits.remainingTime[BLACK] = 4000;
    engine.limits.remainingTime[WHITE] = 80000;
    engine.limits.movesToGo = 0;
    EXPECT_EQ(::clockBudget(engine.limits, engine.settings.moveOverheadMs, engine.board.sideToMove),
              100000u);
}

// The move overhead comes off the clock before the budget is computed, and a new game keeps
// it: it belongs to the connection, not to the game.
TEST_F(ThinkTest, MoveOverheadComesOffTheClockFirst) {
    struct Case {
        int32_t overheadMs;
        BudgetCase clock; // the budget of the clock less the overhead
    };
    const Case cases[] = {
        {200, {60200, 0, 0, 1500000}},
        {1100, {11100, 100, 0, 350000}},
        {200, {60200, 0, 1, 30000000}},
        {200, {200, 0, 0, 10000}}, // the overhead takes the whole clock
    };
    for (const Case& c : cases) {
        engine.settings.moveOverheadMs = c.overheadMs;
        engine.limits.remainingTime[WHITE] = c.clock.remaining;
        engine.limits.increment[WHITE] = c.clock.increment;
        engine.limits.movesToGo = c.clock.movesToGo;
        EXPECT_EQ(
            ::clockBudget(engine.limits, engine.settings.moveOverheadMs, engine.board.sideToMove),
            c.clock.budget)
            << c.clock.remaining << " ms";
    }
    engine.newGame();
    EXPECT_EQ(engine.settings.moveOverheadMs, 200);
}

TEST_F(ThinkTest, MoveValidityForTheVariationReplay) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    struct Case {
        Move m;
        bool valid;
        const char* what;
    };
    const Case cases[] = {
        {CASTLE_WHITE_KING, true, "castling the generator writes"},
        {CASTLE_WHITE_QUEEN, true, "castling queen side"},
        {CASTLE_BLACK_KING, false, "not the side to move"},
        {makeMoveWord(E2, A6, BISHOP, BISHOP), true, "bishop takes bishop"},
        {makeMoveWord(E2, A6, BISHOP, KNIGHT), false, "wrong captured type"},
        {makeMoveWord(E2, H5, BISHOP), false, "blocked by the own queen"},
        {makeMoveWord(D2, H6, BISHOP), true, "open diagonal"},
        {makeMoveWord(E2, A6, QUEEN, BISHOP), false, "no queen there"},
        {makeMoveWord(F3, F7, QUEEN, PAWN), false, "line blocked by f6"},
        {makeMoveWord(F3, H3, QUEEN, PAWN), true, "queen takes h3"},
        {makeMoveWord(A1, D1, ROOK), true, "rook along the rank"},
        {makeMoveWord(A1, F1, ROOK), false, "rook through the king"},
        {makeMoveWord(E5, H8, KNIGHT, ROOK), true, "knight geometry is not tested"},
        {makeMoveWord(G2, G4, PAWN, 0, 0, MoveDoublePush), true, "double push"},
        {makeMoveWord(A2, A4, PAWN, 0, 0, MoveDoublePush), true, "double push on a"},
        {makeMoveWord(E4, E5, PAWN), false, "target occupied"},
        {makeMoveWord(E5, D6, KNIGHT, PAWN, 0, MoveEnPassant), false, "en passant by a knight"},
        {makeMoveWord(D5, E6, PAWN, PAWN), true, "pawn takes pawn"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine.searcher.isMoveValid(c.m), c.valid) << c.what;

    // En passant needs a set file, an empty target and an enemy pawn behind it.
    setUp("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_TRUE(engine.searcher.isMoveValid(makeMoveWord(E5, D6, PAWN, PAWN, 0, MoveEnPassant)));
    setUp("4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1");
    EXPECT_FALSE(engine.searcher.isMoveValid(makeMoveWord(E5, D6, PAWN, PAWN, 0, MoveEnPassant)));
    // Castling through an attacked square is not valid, nor with the rook gone.
    setUp("4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1");
    EXPECT_FALSE(engine.searcher.isMoveValid(CASTLE_WHITE_KING));
    EXPECT_TRUE(engine.searcher.isMoveValid(CASTLE_WHITE_QUEEN));
    setUp("4k3/8/8/8/8/8/8/R3K3 w KQ - 0 1");
    EXPECT_FALSE(engine.searcher.isMoveValid(CASTLE_WHITE_KING));
}

// ---- Determinism ---------------------------------------------------------------------------

struct SearchRecord {
    std::vector<uint64_t> nodes;
    std::vector<std::vector<Move>> pvs;
    std::vector<int> scores;
    Move played;
};

SearchRecord runSearch(const char* fen, SearchLimit mode, int32_t value) {
    auto owner = std::make_unique<RecordingEngine>();
    RecordingEngine& engine = *owner;
    startForSearch(engine);
    EXPECT_TRUE(engine.setupFromFen(fen));
    setLimit(engine, mode, value);
    engine.startThinking();
    SearchRecord record;
    for (const RecordingEngine::Report& report : engine.reports) {
        record.nodes.push_back(report.nodes);
        record.pvs.emplace_back(report.pv.moves, report.pv.moves + report.pv.count);
        record.scores.push_back(report.pv.scores[0]);
    }
    record.played = engine.searchMove;
    return record;
}

TEST(SearchDeterminism, DepthAndNodeLimitedSearchesRepeatExactly) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    for (const char* fen : fens) {
        for (auto [mode, value] : {std::pair{LimitDepth, 5}, std::pair{LimitNodes, 30000}}) {
            SearchRecord first = runSearch(fen, mode, value);
            SearchRecord second = runSearch(fen, mode, value);
            ASSERT_FALSE(first.nodes.empty());
            EXPECT_EQ(first.nodes, second.nodes) << fen;
            EXPECT_EQ(first.pvs, second.pvs) << fen;
            EXPECT_EQ(first.scores, second.scores) << fen;
            EXPECT_EQ(first.played, second.played) << fen;
        }
    }
}

} // namespace
