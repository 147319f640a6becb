// A weaker player (UCI_LimitStrength, UCI_Elo): a shallower, cheaper search, and a move drawn
// among the best lines with a spread that widens as the rating drops, never one far below the
// best; off, the search is the engine's own, node for node.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "support/search_fixture.h"

namespace {

using StrengthTest = SearchTest;

constexpr const char* MIDDLEGAME =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

TEST(StrengthScale, LowerRatingsSearchLessAndChooseMoreWidely) {
    // Each step down the scale searches no more and chooses no more narrowly than the step
    // above it; the top still chooses among lines.
    StrengthPlan above = strengthPlan(STRENGTH_ELO_MAX);
    EXPECT_GE(above.lines, 2u);
    EXPECT_GT(above.depth, 8u);
    EXPECT_GT(strengthWeakness(STRENGTH_ELO_MAX), 0.0);
    for (int32_t elo = STRENGTH_ELO_MAX - 25; elo >= STRENGTH_ELO_MIN; elo -= 25) {
        const StrengthPlan plan = strengthPlan(elo);
        EXPECT_GE(plan.lines, 2u) << elo;
        EXPECT_GE(plan.lines, above.lines) << elo;
        EXPECT_GE(plan.depth, 1u) << elo;
        EXPECT_LE(plan.depth, above.depth) << elo;
        EXPECT_LE(plan.nodes, above.nodes) << elo;
        EXPECT_GE(plan.spread, above.spread) << elo;
        EXPECT_GT(plan.margin, plan.spread) << elo;
        EXPECT_GE(plan.margin, above.margin) << elo;
        above = plan;
    }
    // Ratings outside the range play as its ends.
    EXPECT_EQ(strengthWeakness(STRENGTH_ELO_MIN - 500), strengthWeakness(STRENGTH_ELO_MIN));
    EXPECT_EQ(strengthWeakness(STRENGTH_ELO_MAX + 500), strengthWeakness(STRENGTH_ELO_MAX));
}

TEST(StrengthChoice, DrawsFollowTheLossesAndStopAtTheMargin) {
    StrengthPlan plan;
    plan.spread = 40;
    plan.margin = 100;
    struct Case {
        std::vector<int> scores;   // best first
        std::vector<double> share; // expected share of each line over many draws
    };
    const double e = std::exp(-1.0); // a line one spread below the best
    const Case cases[] = {
        {{30}, {1}},            // one line: no choice
        {{30, 30}, {0.5, 0.5}}, // equal lines share evenly
        {{30, -10, -50}, {1 / (1 + e + e * e), e / (1 + e + e * e), e * e / (1 + e + e * e)}},
        {{30, -10, -71, -400}, {1 / (1 + e), e / (1 + e), 0, 0}}, // beyond the margin: never
        {{-29990, -29992}, {1 / (1 + std::exp(-0.05)), std::exp(-0.05) / (1 + std::exp(-0.05))}},
    };
    StrengthRandom random(20261219);
    for (const Case& c : cases) {
        constexpr int DRAWS = 20000;
        std::vector<int> picks(c.scores.size(), 0);
        for (int i = 0; i < DRAWS; ++i)
            ++picks[chooseStrengthLine(plan, c.scores.data(), uint32_t(c.scores.size()),
                                       random.next())];
        for (size_t k = 0; k < c.scores.size(); ++k) {
            const double share = double(picks[k]) / DRAWS;
            // Four standard deviations of a binomial share, and exactly none for 0.
            const double tolerance = 4 * std::sqrt(c.share[k] * (1 - c.share[k]) / DRAWS);
            EXPECT_NEAR(share, c.share[k], tolerance) << "line " << k + 1 << " of " << c.scores[0];
        }
    }
    // No spread (the top of the scale): the best line, whatever the draw.
    StrengthPlan exact;
    const int scores[] = {10, 10, 10};
    for (uint64_t draw : {0ull, 1ull, 2ull, ~0ull})
        EXPECT_EQ(chooseStrengthLine(exact, scores, 3, draw), 0u);
}

// Off, whatever the rating, and in analysis (go infinite, or a GUI's UCI_AnalyseMode for any
// go), the search is the engine's own, node for node.
TEST_F(StrengthTest, OffOrInAnalysisTheSearchIsTheEnginesOwn) {
    setUp(MIDDLEGAME);
    think(LimitDepth, 7);
    const std::vector<RecordingEngine::Report> own = engine.reports;
    const uint64_t nodes = engine.searcher.nodeCount;
    const Move move = engine.searchMove;
    struct Case {
        bool limited;
        int32_t elo;
        SearchMode mode;
        bool analyseMode;
    };
    const Case cases[] = {{false, STRENGTH_ELO_MIN, SearchMode::Play, false},
                          {false, STRENGTH_ELO_MAX, SearchMode::Play, false},
                          {true, STRENGTH_ELO_MIN, SearchMode::Analyse, false},
                          {true, STRENGTH_ELO_MIN, SearchMode::Play, true}};
    for (const Case& c : cases) {
        engine.newGame();
        setUp(MIDDLEGAME);
        engine.reports.clear();
        engine.settings.limitStrength = c.limited;
        engine.settings.elo = c.elo;
        engine.settings.analyseMode = c.analyseMode;
        SearchLimits limits = engine.limits;
        limits.set(LimitDepth, 7);
        limits.mode = c.mode;
        engine.go(limits);
        EXPECT_EQ(engine.searcher.nodeCount, nodes) << c.limited << " " << c.elo;
        EXPECT_EQ(engine.searchMove, move);
        ASSERT_EQ(engine.reports.size(), own.size());
        for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(engine.reports[i].nodes, own[i].nodes);
        EXPECT_TRUE(engine.lines.empty()) << "no numbered lines for a GUI that asked for one";
    }
    engine.settings.analyseMode = false;
}

// A weak rating plays one of the last iteration's lines, never one beyond the margin, with a
// spread over several of them; the same seed repeats the same choices.
TEST_F(StrengthTest, AWeakRatingPicksAmongTheBetterLinesReproducibly) {
    struct Case {
        const char* fen;
        int32_t elo;
        bool onlyMove; // one move is far better than every other
    };
    const Case cases[] = {
        {MIDDLEGAME, STRENGTH_ELO_MIN, false},
        {MIDDLEGAME, (STRENGTH_ELO_MIN + STRENGTH_ELO_MAX) / 2, false},
        // The black queen hangs: even the weakest player takes it.
        {"rnb1kbnr/pppp1ppp/8/4p3/3q4/2P5/PP1PPPPP/RNBQKBNR w KQkq - 0 3", STRENGTH_ELO_MIN, true},
    };
    for (const Case& c : cases) {
        const StrengthPlan plan = strengthPlan(c.elo);
        std::map<uint64_t, Move> first;
        std::set<Move> played;
        for (int run = 0; run < 2; ++run)
            for (uint64_t seed = 1; seed <= 24; ++seed) {
                engine.newGame();
                setUp(c.fen);
                engine.lines.clear();
                engine.settings.limitStrength = true;
                engine.settings.elo = c.elo;
                // The GUI asks to see as many lines as the choice is made among.
                engine.settings.multiPv = plan.lines;
                engine.searcher.strengthRandom.seed(seed);
                think(LimitDepth, 20); // the rating's own depth is shallower
                ASSERT_FALSE(engine.lines.empty()) << c.fen;
                const int deepest = engine.lines.back().depth;
                EXPECT_LE(deepest, int(plan.depth)) << c.fen;
                int best = 0;
                bool among = false;
                for (const RecordingEngine::LineReport& line : engine.lines) {
                    if (line.depth != deepest) continue;
                    if (line.line == 1) best = line.pv.scores[0];
                    if (line.pv.moves[0] != engine.searchMove) continue;
                    among = true;
                    EXPECT_LE(best - line.pv.scores[0], plan.margin) << c.fen;
                }
                EXPECT_TRUE(among) << c.fen << ": " << coordinates(engine.searchMove);
                if (run == 0)
                    first[seed] = engine.searchMove;
                else
                    EXPECT_EQ(engine.searchMove, first[seed]) << c.fen << " seed " << seed;
                played.insert(engine.searchMove);
            }
        if (c.onlyMove) {
            EXPECT_EQ(played.size(), 1u) << c.fen;
            EXPECT_EQ(coordinates(*played.begin()), "c3d4") << c.fen;
        } else {
            EXPECT_GE(played.size(), 2u) << c.fen;
        }
    }
}

// GUIs and match runners show the last line reported as the move's: when the weaker player
// plays another line than the best, that line is reported last.
TEST_F(StrengthTest, TheLastLineReportedIsTheOnePlayed) {
    int otherLines = 0;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        engine.newGame();
        setUp(MIDDLEGAME);
        engine.reports.clear();
        engine.settings.limitStrength = true;
        engine.settings.elo = STRENGTH_ELO_MIN;
        engine.searcher.strengthRandom.seed(seed);
        think(LimitDepth, 20);
        ASSERT_GE(engine.reports.size(), 2u);
        const RecordingEngine::Report& last = engine.reports.back();
        EXPECT_EQ(last.pv.moves[0], engine.searchMove) << "seed " << seed;
        // Another line played follows the best line of its depth.
        const RecordingEngine::Report& before = engine.reports[engine.reports.size() - 2];
        if (before.depth == last.depth && before.pv.moves[0] != last.pv.moves[0]) ++otherLines;
    }
    EXPECT_GT(otherLines, 0) << "no draw played another line than the best";
}

// Under a fast clock the weakest and a middle rating play a whole game against themselves:
// every move legal, and each one's budget inside what its clock holds. The clocks are run
// down by the budgets, the time each move may take, and not by the time the test machine
// took: a loaded machine's wall clock says nothing about the engine's decisions.
TEST_F(StrengthTest, AWeakRatingPlaysLegalMovesInTime) {
    for (int32_t elo : {STRENGTH_ELO_MIN, (STRENGTH_ELO_MIN + STRENGTH_ELO_MAX) / 2}) {
        engine.newGame();
        engine.settings.limitStrength = true;
        engine.settings.elo = elo;
        engine.settings.multiPv = 1;
        engine.searcher.strengthRandom.seed(uint64_t(elo));
        SearchLimits limits = newGameLimits();
        limits.remainingTime[WHITE] = limits.remainingTime[BLACK] = 2000;
        limits.increment[WHITE] = limits.increment[BLACK] = 20;
        limits.movesToGo = 0;
        for (int ply = 0; ply < 80; ++ply) {
            engine.generateRootMoves();
            MoveEntry legal[MAX_MOVES];
            const int count =
                keepLegalMoves(engine.board, engine.rootMoves, int(engine.rootMoveCount), legal);
            if (count == 0) break;
            const int side = engine.board.sideToMove;
            engine.go(limits);
            const double ms = engine.searcher.timeControl.timeBudget / 1000.0;
            bool found = false;
            for (int i = 0; i < count; ++i) found = found || legal[i].move == engine.searchMove;
            ASSERT_TRUE(found) << "rating " << elo << " ply " << ply;
            ASSERT_LT(ms, limits.remainingTime[side]) << "rating " << elo << " ply " << ply;
            limits.remainingTime[side] += float(limits.increment[side] - ms);
        }
    }
}

} // namespace
