// The endgame tables through the real program, as a GUI uses them: the path set, changed,
// cleared and set again at any time, folders without tables or missing, the tables' score and
// chances at a root they hold, tbhits, several threads probing at once, and xboard's egtpath.
// scripts/test runs these under AddressSanitizer and ThreadSanitizer too, where a table freed
// and read again, or two threads loading one table unguarded, is a report on standard error.
// The 3-4-piece tables are the shared ones beside the project; without them the tests skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/enginepipe.h"

namespace {
constexpr int ANSWER_MS = 60000; // sanitizer builds on a busy machine are slow

std::string tablesDir() {
    return std::string(TARVOK_SOURCE_DIR) + "/../shared/data/syzygy";
}

bool haveTables() {
    struct stat info {};
    return ::stat((tablesDir() + "/KQvK.rtbw").c_str(), &info) == 0;
}

class TablebaseRun : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!haveTables()) GTEST_SKIP() << "no tables in " << tablesDir();
    }
    void start(const std::string& ini = "[Engine]\nHash=16\n") {
        dir_.write("tarvok.ini", ini);
        ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
        engine_.send("uci");
        ASSERT_TRUE(engine_.readUntilPrefix("uciok", ANSWER_MS));
    }
    void send(const std::string& line) { engine_.send(line); }
    // The lines up to readyok, without it.
    std::vector<std::string> untilReady() {
        send("isready");
        std::vector<std::string> seen;
        EXPECT_TRUE(engine_.readUntilPrefix("readyok", ANSWER_MS, &seen));
        if (!seen.empty()) seen.pop_back();
        return seen;
    }
    // A search's info lines and its move line.
    std::vector<std::string> search(const std::string& position, const std::string& go) {
        send(position);
        send(go);
        std::vector<std::string> seen;
        EXPECT_TRUE(engine_.readUntilPrefix("bestmove ", ANSWER_MS, &seen)) << position;
        return seen;
    }
    void expectCleanExit() {
        send("quit");
        EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
        const std::string errors = engine_.errorText();
        EXPECT_EQ(errors, "") << errors;
    }

    ScratchDir dir_;
    EnginePipe engine_;
};

const char* const KQK = "position fen 8/8/8/8/8/2k5/8/KQ6 w - - 0 1";
// Five pieces: a search reaches the tables only through the rook exchange.
const char* const FIVE = "position fen 8/8/3k4/8/3r4/8/3R4/3K1Q2 w - - 0 1";

TEST_F(TablebaseRun, PathSetChangedClearedAndSetAgain) {
    start();
    const std::string tables = tablesDir();
    const std::string empty = dir_.path();
    const std::string missing = dir_.path() + "/nothing-here";
    struct Case {
        std::string value;
        std::string said; // the info string, or "" for none
        bool probes;      // a search then reports tbhits
    };
    const Case cases[] = {
        {tables, "info string syzygy: 35 tables, up to 4 pieces, in " + tables, true},
        {empty, "info string syzygy: no tables in " + empty, false},
        {tables, "info string syzygy: 35 tables, up to 4 pieces, in " + tables, true},
        {"<empty>", "", false},
        {tables, "info string syzygy: 35 tables, up to 4 pieces, in " + tables, true},
        {missing, "info string syzygy: " + missing + " cannot be read: no tables", false},
        {missing + ":" + tables,
         "info string syzygy: 35 tables, up to 4 pieces, in " + missing + ":" + tables, true},
        {tables, "info string syzygy: 35 tables, up to 4 pieces, in " + tables, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        send("setoption name SyzygyPath value " + c.value);
        const std::vector<std::string> said = untilReady();
        if (c.said.empty()) {
            EXPECT_TRUE(said.empty()) << said.front();
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0], c.said);
        }
        const std::vector<std::string> lines = search(FIVE, "go depth 6");
        ASSERT_GE(lines.size(), 2u);
        const std::string& last = lines[lines.size() - 2];
        EXPECT_EQ(last.find(" tbhits ") != std::string::npos, c.probes) << last;
        if (c.probes) {
            EXPECT_EQ(last.find(" tbhits 0 "), std::string::npos) << last;
        }
    }
    expectCleanExit();
}

// The options the search settings carry, changed after the path, leave the tables in use.
TEST_F(TablebaseRun, OtherSearchSettingsKeepTheTables) {
    start();
    send("setoption name SyzygyPath value " + tablesDir());
    untilReady();
    const char* const options[] = {"Move Overhead value 20", "MultiPV value 2",
                                   "UCI_LimitStrength value false", "UCI_Elo value 2000",
                                   "UCI_AnalyseMode value true"};
    static const std::regex HITS(R"(.* tbhits ([1-9]\d*) pv .*)");
    for (const char* option : options) {
        SCOPED_TRACE(option);
        send(std::string("setoption name ") + option);
        untilReady();
        const std::vector<std::string> lines = search(FIVE, "go depth 6");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], HITS)) << lines[lines.size() - 2];
    }
    expectCleanExit();
}

// At a root the tables hold, the reported score is the tables' (won above every evaluation,
// drawn 0) with the exact chances, and the move keeps the result.
TEST_F(TablebaseRun, RootScoreAndChancesAreTheTables) {
    start();
    send("setoption name SyzygyPath value " + tablesDir());
    send("setoption name UCI_ShowWDL value true");
    untilReady();
    struct Case {
        const char* position;
        const char* score;
        const char* wdl;
        std::vector<std::string> moves; // the moves that keep the result, or empty for any
    };
    const Case cases[] = {
        {KQK, "score cp 31000", "wdl 1000 0 0", {}},
        {"position fen 8/8/8/8/8/2k5/8/KQ6 b - - 0 1", "score cp -31000", "wdl 0 0 1000", {}},
        // King and rook against king and rook: a draw, whatever the search thinks of it.
        {"position fen 8/8/8/4k3/8/8/1r6/4K2R w - - 0 1", "score cp 0", "wdl 0 1000 0", {}},
        // The opposition: only the king's steps beside it win; the others draw.
        {"position fen 4k3/8/4K3/4P3/8/8/8/8 w - - 0 1",
         "score cp 31000",
         "wdl 1000 0 0",
         {"e6d6", "e6f6"}},
        // A win the fifty-move rule spoils: the counter leaves too few moves for the mate.
        {"position fen 8/8/8/8/8/2k5/8/KQ6 w - - 95 1", "score cp ", "wdl 0 1000 0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const std::vector<std::string> lines = search(c.position, "go depth 5");
        ASSERT_GE(lines.size(), 2u);
        const std::string& last = lines[lines.size() - 2];
        EXPECT_NE(last.find(c.score), std::string::npos) << last;
        EXPECT_NE(last.find(c.wdl), std::string::npos) << last;
        if (!c.moves.empty()) {
            const std::string move = lines.back().substr(9);
            EXPECT_NE(std::find(c.moves.begin(), c.moves.end(), move), c.moves.end()) << move;
        }
    }
    expectCleanExit();
}

// Eight threads probing the same tables from a position that reaches them by exchanges, and
// ranking a root the tables hold all at once (named for the ThreadSanitizer stage, which runs
// the tests of the threads).
class ThreadsWithTables : public TablebaseRun {};

TEST_F(ThreadsWithTables, EightThreadsShareTheTables) {
    start("[Engine]\nHash=16\nThreads=8\nSyzygyPath=" + tablesDir() + "\n");
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> lines = search(FIVE, "go depth 6");
        ASSERT_GE(lines.size(), 2u);
        static const std::regex HITS(R"(.* tbhits ([1-9]\d*) pv .*)");
        EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], HITS)) << lines[lines.size() - 2];
        lines = search(KQK, "go depth 6");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines[lines.size() - 2].find(" score cp 31000 "), std::string::npos)
            << lines[lines.size() - 2];
    }
    expectCleanExit();
}

TEST_F(TablebaseRun, XboardEgtPath) {
    dir_.write("tarvok.ini", "[Engine]\nHash=16\n");
    ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
    send("xboard");
    send("protover 2");
    ASSERT_TRUE(engine_.readUntil(
        [](const std::string& l) { return l.find(" egt=\"syzygy\" ") != std::string::npos; },
        ANSWER_MS));
    send("egtpath syzygy " + tablesDir());
    EXPECT_TRUE(engine_.readUntilPrefix("# syzygy: 35 tables, up to 4 pieces, in " + tablesDir(),
                                        ANSWER_MS));
    // An option changed afterwards keeps them: the root's score is the tables' win.
    send("option Move Overhead=20");
    send("setboard 8/8/8/8/8/2k5/8/KQ6 w - - 0 1");
    send("post");
    send("sd 4");
    send("go");
    std::vector<std::string> thinking;
    ASSERT_TRUE(engine_.readUntilPrefix("move ", ANSWER_MS, &thinking));
    ASSERT_GE(thinking.size(), 2u);
    EXPECT_EQ(thinking[thinking.size() - 2].rfind("4 31000 ", 0), 0u)
        << thinking[thinking.size() - 2];
    send("force");
    // Another kind of tables is not read.
    send("egtpath gaviota " + tablesDir());
    send("ping 7");
    std::vector<std::string> seen;
    EXPECT_TRUE(engine_.readUntilPrefix("pong 7", ANSWER_MS, &seen));
    EXPECT_EQ(seen.size(), 1u);
    send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
    EXPECT_EQ(engine_.errorText(), "");
}
} // namespace
