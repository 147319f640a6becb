// Several lines (MultiPV): each iteration finds the best N root moves in turn, line k without
// the first moves of lines 1..k-1, and reports them best first with exact scores; the move
// played is line 1's, and one line is the search for the move alone.
#include <gtest/gtest.h>

#include <set>

#include "board/makemove.h"
#include "support/search_fixture.h"

namespace {

using MultiPvTest = SearchTest;

// The iterations' lines by depth, each depth's in the order reported.
std::vector<std::vector<RecordingEngine::LineReport>>
linesByDepth(const std::vector<RecordingEngine::LineReport>& lines) {
    std::vector<std::vector<RecordingEngine::LineReport>> depths;
    for (const RecordingEngine::LineReport& report : lines) {
        if (depths.empty() || depths.back().front().depth != report.depth) depths.emplace_back();
        depths.back().push_back(report);
    }
    return depths;
}

// Every move of the variation can be played in turn from the position.
bool playable(BoardState board, const SearchPv& pv) {
    for (uint32_t i = 0; i < pv.count; ++i) {
        MoveEntry list[MAX_MOVES];
        const int count = generateMoves(board, list);
        bool found = false;
        for (int j = 0; j < count && !found; ++j) found = list[j].move == pv.moves[i];
        if (!found || !makeMove(board, pv.moves[i])) return false;
    }
    return true;
}

TEST_F(MultiPvTest, EachIterationReportsTheLinesBestFirstWithDistinctMoves) {
    struct Case {
        const char* fen;
        uint32_t lines;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5}, // an endgame with few pieces
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2},         // a mate in one beside quiet moves
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        engine.hashTable.clear();
        engine.lines.clear();
        engine.reports.clear();
        engine.settings.multiPv = c.lines;
        BoardState root = engine.board;
        think(LimitDepth, 6);
        const auto depths = linesByDepth(engine.lines);
        ASSERT_EQ(depths.size(), 6u) << c.fen;
        for (const auto& lines : depths) {
            ASSERT_EQ(lines.size(), c.lines) << c.fen << " depth " << lines[0].depth;
            std::set<Move> firstMoves;
            for (size_t k = 0; k < lines.size(); ++k) {
                EXPECT_EQ(lines[k].line, int(k + 1));
                EXPECT_TRUE(playable(root, lines[k].pv)) << c.fen << " line " << k + 1;
                firstMoves.insert(lines[k].pv.moves[0]);
                if (k > 0) {
                    EXPECT_LE(lines[k].pv.scores[0], lines[k - 1].pv.scores[0]) << c.fen;
                }
            }
            EXPECT_EQ(firstMoves.size(), lines.size()) << c.fen;
        }
        // The move played is the first line's, and a front end of one line sees that line.
        EXPECT_EQ(engine.searchMove, depths.back()[0].pv.moves[0]) << c.fen;
        ASSERT_EQ(engine.reports.size(), 6u);
        EXPECT_EQ(engine.reports.back().pv.moves[0], engine.searchMove);
    }
    // The mate in one leads; the second line is an ordinary score.
    EXPECT_GE(engine.lines[engine.lines.size() - 2].pv.scores[0], MATE_BOUND);
    EXPECT_LT(engine.lines.back().pv.scores[0], MATE_BOUND);
}

TEST_F(MultiPvTest, OneLineIsTheSearchForTheMoveAlone) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    think(LimitDepth, 6);
    const std::vector<RecordingEngine::Report> single = engine.reports;
    const uint64_t nodes = engine.searcher.nodeCount;
    EXPECT_TRUE(engine.lines.empty()) << "no lines are numbered";

    // A search of three lines leaves nothing behind: back at one line, in a new game, the
    // search is the same node for node.
    engine.newGame();
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    engine.settings.multiPv = 3;
    think(LimitDepth, 6);
    EXPECT_FALSE(engine.lines.empty());
    engine.lines.clear();
    engine.newGame();
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    engine.reports.clear();
    engine.settings.multiPv = 1;
    think(LimitDepth, 6);
    EXPECT_EQ(engine.searcher.nodeCount, nodes);
    ASSERT_EQ(engine.reports.size(), single.size());
    for (size_t i = 0; i < single.size(); ++i) {
        EXPECT_EQ(engine.reports[i].nodes, single[i].nodes);
        EXPECT_EQ(engine.reports[i].pv.moves[0], single[i].pv.moves[0]);
    }
    EXPECT_TRUE(engine.lines.empty());
}

TEST_F(MultiPvTest, NoMoreLinesThanTheRootHasMoves) {
    struct Case {
        const char* fen;
        std::vector<const char*> searchMoves; // none: every legal move
        size_t lines;
    };
    const Case cases[] = {
        {"6k1/pp3p1p/8/P3p1P1/P2b4/6PP/4r2K/8 w - - 0 37", {}, 1}, // only Kh1 escapes the check
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"e2e4", "d2d4"}, 2},
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", {}, 1}, // stalemated: the one report of the root
    };
    for (const Case& c : cases) {
        setUp(c.fen);
        engine.lines.clear();
        engine.reports.clear();
        engine.settings.multiPv = 5;
        SearchLimits limits = engine.limits;
        limits.set(LimitDepth, 4);
        std::set<std::string> named;
        for (const char* text : c.searchMoves) {
            limits.searchMoves[limits.searchMoveCount++] = findMove(text);
            named.insert(text);
        }
        engine.go(limits);
        ASSERT_FALSE(engine.reports.empty()) << c.fen;
        if (c.lines == 1) {
            // Still numbered, for the GUI asked for lines.
            EXPECT_EQ(engine.lines.size(), engine.reports.size()) << c.fen;
            for (const auto& line : engine.lines) EXPECT_EQ(line.line, 1) << c.fen;
            continue;
        }
        const auto depths = linesByDepth(engine.lines);
        ASSERT_EQ(depths.size(), 4u) << c.fen;
        for (const auto& lines : depths) {
            ASSERT_EQ(lines.size(), c.lines) << c.fen;
            std::set<std::string> first;
            for (const auto& line : lines) first.insert(coordinates(line.pv.moves[0]));
            EXPECT_EQ(first, named) << c.fen;
        }
    }
}

// A stop among the further lines of an iteration keeps its first line, complete: the move
// played is that line's, and the lines found before the stop are reported.
TEST_F(MultiPvTest, AStopAmongTheLinesPlaysTheFirstLinesMove) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    engine.settings.multiPv = 8;
    engine.searcher.timeControl.pollInterval = 500;
    int polls = 0;
    engine.inputWaiting = [&](RecordingEngine&) { return ++polls == 40; };
    engine.command = [](RecordingEngine& e) { e.stopThinking(); };
    think(LimitInfinite, 0);
    engine.inputWaiting = nullptr;
    ASSERT_FALSE(engine.lines.empty());
    const auto depths = linesByDepth(engine.lines);
    const auto& last = depths.back();
    EXPECT_GE(last.size(), 1u);
    EXPECT_LE(last.size(), 8u);
    for (size_t k = 0; k < last.size(); ++k) EXPECT_EQ(last[k].line, int(k + 1));
    EXPECT_EQ(engine.searchMove, last[0].pv.moves[0]);
}

} // namespace
