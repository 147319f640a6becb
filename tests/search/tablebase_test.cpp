// The tables' results as the search takes them (scores and bounds, the root ranking with the
// fifty-move rule on and off) and the win/draw/loss model's chances. The root cases need the
// shared 3-4-piece tables beside the project and skip without them.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>

#include "engine/silentengine.h"
#include "search/hashtable.h"
#include "search/tablebase.h"
#include "search/wdlmodel.h"

namespace {
std::string tablesDir() {
    return std::string(TARVOK_SOURCE_DIR) + "/../shared/data/syzygy";
}

TEST(TablebaseScore, WinsAboveEvaluationsBelowMatesNearerIsBetter) {
    struct Case {
        int wdl, ply;
        bool rule;
        int score, bound;
    };
    const Case cases[] = {
        {2, 3, true, TB_WIN_SCORE - 3, BoundLower},
        {-2, 3, true, 3 - TB_WIN_SCORE, BoundUpper},
        {1, 5, true, 0, BoundExact},
        {-1, 5, true, 0, BoundExact},
        {1, 5, false, TB_WIN_SCORE - 5, BoundLower},
        {-1, 5, false, 5 - TB_WIN_SCORE, BoundUpper},
        {0, 9, true, 0, BoundExact},
    };
    for (const Case& c : cases) {
        const TablebaseScore s = tablebaseScore(c.wdl, c.ply, c.rule);
        EXPECT_EQ(s.score, c.score) << c.wdl << " " << c.ply;
        EXPECT_EQ(s.bound, c.bound) << c.wdl << " " << c.ply;
        EXPECT_LT(s.score, MATE_BOUND);
        EXPECT_GT(s.score, -MATE_BOUND);
    }
}

TEST(WdlModel, ChancesSumToTheWholeMirrorAndGrowWithTheScore) {
    for (int material : {0, 10, 17, 40, 60, 78, 100}) {
        int lastWin = -1;
        for (int score = -1500; score <= 1500; score += 25) {
            const WdlChances c = wdlChances(score, material);
            const WdlChances mirrored = wdlChances(-score, material);
            EXPECT_EQ(c.win + c.draw + c.loss, 1000) << score << " " << material;
            EXPECT_GE(c.draw, 0);
            EXPECT_EQ(c.win, mirrored.loss) << score << " " << material;
            EXPECT_GE(c.win, lastWin) << score << " " << material;
            lastWin = c.win;
        }
    }
    // The tables' results and mates are certain.
    for (int score : {TB_WIN_SCORE, TB_WIN_SCORE - 20, MATE_SCORE - 5}) {
        EXPECT_EQ(wdlChances(score, 30).win, 1000);
        EXPECT_EQ(wdlChances(-score, 30).loss, 1000);
    }
}

class TablebaseRootRanking : public ::testing::Test {
  protected:
    void SetUp() override {
        struct stat info {};
        if (::stat((tablesDir() + "/KQvK.rtbw").c_str(), &info) != 0)
            GTEST_SKIP() << "no tables in " << tablesDir();
        ASSERT_EQ(loadTablebases(tablesDir()).largest, 4);
    }
    bool rank(const char* fen, bool rule, TablebaseRoot& out) {
        EXPECT_TRUE(engine_->setupFromFen(fen)) << fen;
        engine_->generateRootMoves();
        Move legal[MAX_MOVES];
        for (uint32_t i = 0; i < engine_->rootMoveCount; ++i) legal[i] = engine_->rootMoves[i].move;
        return rankRootMoves(engine_->board, legal, engine_->rootMoveCount, false, rule, out);
    }
    std::unique_ptr<SilentEngine> engine_ = makeSilentEngine();
};

TEST_F(TablebaseRootRanking, RankingKeepsTheResultAndCountsTheFiftyMoveRule) {
    struct Case {
        const char* fen;
        bool rule;
        int result;
        uint32_t moves; // best-ranked moves, 0 for any number
    };
    const Case cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", true, 1, 2}, // the two steps beside the king
        {"8/8/8/8/8/2k5/8/KQ6 w - - 0 1", true, 1, 0},
        {"8/8/8/8/8/2k5/8/KQ6 w - - 95 1", true, 0, 0}, // too late for the mate
        {"8/8/8/8/8/2k5/8/KQ6 w - - 95 1", false, 1, 0},
        {"8/8/8/8/8/2k5/8/KQ6 b - - 0 1", true, -1, 0},
        {"8/8/8/4k3/8/8/1r6/4K2R w - - 0 1", true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        TablebaseRoot out;
        ASSERT_TRUE(rank(c.fen, c.rule, out));
        EXPECT_EQ(out.result, c.result);
        if (c.moves) {
            EXPECT_EQ(out.moveCount, c.moves);
        }
    }
    // Not for the tables: too many pieces, castling rights, a king left to be taken.
    for (const char* fen : {"8/8/3k4/8/3r4/8/3R4/3K1Q2 w - - 0 1", "4k3/8/8/8/8/8/8/R3K3 w Q - 0 1",
                            "8/8/8/8/8/2k5/8/KN6 w - - 0 1"}) {
        TablebaseRoot out;
        EXPECT_FALSE(rank(fen, true, out)) << fen;
    }
}
} // namespace
