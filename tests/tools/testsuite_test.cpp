// The test-suite runner: cutting tests out of EPD-style lines, and a whole run of the real
// program on a small file of clear tactical positions.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/chessboard.h"
#include "shell/commandloop.h"
#include "shell/devmodes.h"
#include "shell/frontend.h"
#include "support/enginepipe.h"
#include "tools/testsuite.h"

namespace {
struct CutCase {
    const char* line;
    const char* position;
    const char* expected;
    const char* id;
    bool another; // a further "bm" after the scan position
};

const CutCase cutCases[] = {
    {"6k1/8/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"t.001\";\n", "6k1/8/8/8/8/8/8/R5K1 w - - ", "Ra8#",
     "t.001", false},
    {"FEN bm Nf3 Nc3; id \"two\"; c0 \"x\";\n", "FEN ", "Nf3 Nc3", "two", false},
    {"FEN bm Nf3 Nc3 Nd2 Ne2 Ng3; id \"long\";\n", "FEN ", "Nf3 Nc3 Nd2 Ne2", "long", false},
    {"FEN bm Qg6\n", "FEN ", "Qg6", "", false},
    {"FEN bm Qg6; id \"open\n", "FEN ", "Qg6", "open", false},
    {"FEN bm Qg6;", "FEN ", "Qg6", "", false},
    {"FEN bm", "FEN ", "", "", false},
    {"bm e4; id \"start\";", "", "e4", "start", false},
    {"FEN bm Qg6; id \"bm.1\";\n", "FEN ", "Qg6", "bm.1", false},
    {"FEN bm Qg6; id \"a\"; FEN2 bm Rb1; id \"b\";", "FEN ", "Qg6", "a", true},
};

TEST(SuiteLine, CutsPositionMovesAndIdSafely) {
    for (const CutCase& c : cutCases) {
        SuiteTest test;
        int next = nextSuiteTest(c.line, 0, test);
        ASSERT_GE(next, 0) << c.line;
        EXPECT_STREQ(test.position, c.position) << c.line;
        EXPECT_STREQ(test.expected, c.expected) << c.line;
        EXPECT_STREQ(test.id, c.id) << c.line;
        EXPECT_EQ(nextSuiteTest(c.line, next, test) >= 0, c.another) << c.line;
    }
    SuiteTest test;
    EXPECT_LT(nextSuiteTest("no test here\n", 0, test), 0);
    EXPECT_LT(nextSuiteTest("\n", 0, test), 0);
    EXPECT_LT(nextSuiteTest("b", 0, test), 0);
    // The second test of a line keeps the text before its own "bm" as its position.
    const char* two = "FEN bm Qg6; id \"a\"; FEN2 bm Rb1; id \"b\";";
    int next = nextSuiteTest(two, 0, test);
    ASSERT_GE(nextSuiteTest(two, next, test), 0);
    EXPECT_STREQ(test.expected, "Rb1");
    EXPECT_STREQ(test.id, "b");
}

TEST(TestSuiteTool, NegativeSecondsMeanFiveAndAMissingFileFails) {
    ScratchDir dir;
    Shell shell(0, dir.write("tarvok.ini", "[Engine]\nHash=2\n"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(testSuiteTool(shell, (dir.path() + "/missing.epd").c_str(), -3), 2);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("missing.epd"), std::string::npos);
    EXPECT_EQ(testSuiteLimits(-3).limitMode, LimitMoveTime);
    EXPECT_EQ(testSuiteLimits(-3).moveTimeLimit, 5000000u);
}

std::string readFile(const std::string& name) {
    std::ifstream file(name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(TestSuiteRun, PrintsEveryPositionReportsScoreAndFailures) {
    ScratchDir dir;
    dir.write("tarvok.ini", "[Engine]\nHash=16\n");
    std::string suite = readFile(TARVOK_SOURCE_DIR "/tests/data/shell_tactics.epd");
    ASSERT_FALSE(suite.empty());
    suite += "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Kf1 Rb1; id \"shell.wrong\";\n"
             "9/8/8/8/8/8/8/8 w - - bm e4; id \"shell.badfen\";\n"
             "; a line without a test\n";
    // Lines beyond 255 characters are read in pieces: a long comment, and a test whose
    // expected moves run past the piece (cut to 15 characters, no id).
    suite += "; " + std::string(300, '-') + "\n";
    std::string manyMoves;
    for (int i = 0; i < 70; ++i) manyMoves += " Ra8";
    suite += "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8#" + manyMoves + "; id \"shell.long\";\n";
    suite += "\n";
    std::string file = dir.write("suite.epd", suite);

    // Zero seconds: each search ends at its first look at the clock, after 30000 nodes, which
    // is plenty for these tactics and keeps the run short and the same on every machine.
    EnginePipe engine;
    ASSERT_TRUE(engine.start({tarvokBinary(), "-testsuite", "suite.epd", "0"}, dir.path()));
    engine.closeInput();
    std::vector<std::string> out = engine.readAll(60000);
    EXPECT_EQ(engine.waitExit(5000), 1);

    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "Tarvok version 1.1b");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2], "Test suite : suite.epd");
    EXPECT_EQ(out[3], "");

    const std::string separator(79, '-');
    const std::regex report(
        R"(( \d|\d\d) (\+M\d+|-M\d+|\+\d+\.\d\d|-\d+\.\d\d) \d\d:\d\d:\d\d\d +\d+ \d+\.\d\d (\S+ )*)");
    std::vector<std::string> positionLines;
    size_t i = 4;
    int badFen = 0;
    while (i < out.size() && out[i] == separator) {
        ASSERT_LT(i + 2, out.size());
        positionLines.push_back(out[i + 1]);
        EXPECT_EQ(out[i + 2], "");
        i += 3;
        if (i < out.size() && out[i] == "ERROR : bad FEN !") {
            ++badFen;
            ++i;
            continue;
        }
        int reports = 0;
        for (; i < out.size() && out[i] != separator && !out[i].empty(); ++i, ++reports)
            EXPECT_TRUE(std::regex_match(out[i], report)) << out[i];
        EXPECT_GT(reports, 0) << positionLines.back();
    }
    EXPECT_EQ(badFen, 1);
    ASSERT_EQ(positionLines.size(), 8u);
    EXPECT_EQ(positionLines[0],
              "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -  bm Ra8#; id tactics.backrank.white;");
    EXPECT_EQ(positionLines[5], "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -  bm Kf1 Rb1; id shell.wrong;");
    EXPECT_EQ(positionLines[6], "9/8/8/8/8/8/8/8 w - -  bm e4; id shell.badfen;");
    EXPECT_EQ(positionLines[7], "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - -  bm Ra8# Ra8 Ra8 Ra; id ;");

    // Every position counts, solved or listed; comment and blank lines do not. The tactics
    // are all solved.
    std::vector<std::string> tail(out.begin() + long(i), out.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"", "Score = 6 / 8", "", "Bad results : ", "",
                                              "shell.wrong", "shell.badfen"}));
}

// Chess960 suites: the castling field names the rook, and castling is found and written as
// O-O-O wherever the king stood; read as standard chess the same line is a bad FEN.
TEST(TestSuiteRun, Chess960PositionsWithCastlingInSan) {
    ScratchDir dir;
    dir.write("tarvok.ini", "[Engine]\nHash=16\n");
    dir.write("frc.epd", "2rkr3/2p1p3/8/8/8/8/8/RK6 w A - bm O-O-O; id \"frc.castle\";\n");
    for (const bool chess960 : {true, false}) {
        std::vector<std::string> arguments = {tarvokBinary(), "-testsuite", "frc.epd", "0"};
        if (chess960) arguments.push_back("-chess960");
        EnginePipe engine;
        ASSERT_TRUE(engine.start(arguments, dir.path()));
        engine.closeInput();
        std::vector<std::string> out = engine.readAll(60000);
        EXPECT_EQ(engine.waitExit(5000), 1);
        std::vector<std::string> expected = {"Score = 1 / 1", "", "Bad results : ", ""};
        if (!chess960) expected = {"Score = 0 / 1", "", "Bad results : ", "", "frc.castle"};
        ASSERT_GE(out.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(out.end() - long(expected.size()), out.end()), expected)
            << (chess960 ? "chess960" : "standard");
    }
}

TEST(TestSuiteRun, UnreadableFileIsReportedOnStandardError) {
    ScratchDir dir;
    EnginePipe engine;
    ASSERT_TRUE(engine.start({tarvokBinary(), "-testsuite", "nowhere.epd", "1"}, dir.path()));
    engine.closeInput();
    EXPECT_TRUE(engine.readAll(10000).empty());
    EXPECT_EQ(engine.waitExit(5000), 2);
    EXPECT_NE(engine.errorText().find("nowhere.epd"), std::string::npos);
}
} // namespace
