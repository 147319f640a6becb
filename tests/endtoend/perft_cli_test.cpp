// tarvok -perft and -divide from the command line, end to end on the release program: the
// exact table and divide lines, the deep standard figures, and the rejected FEN.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the tarvok binary through a shell pipe and compares its standard output and exit status
// with expected text. runTarvok does the running and hands both back in a RunResult; the tests
// then compare the whole output, its last row or single lines within it. Each run is a fresh
// process, so the tests share nothing but the constant HEADER and can run in any order. Spacing is
// part of what is checked, so a changed column width in the program fails here.
struct RunResult {
    std::string output;
    int status;
};

// The arguments pass through the shell, so a FEN, which contains spaces, must arrive already
// quoted. Only standard output is captured. If the pipe cannot be opened, the result is empty
// output with status -1.
RunResult runTarvok(const std::string& arguments) {
    const std::string command = std::string(TARVOK_BINARY_DIR) + "/tarvok " + arguments;
    RunResult result{"", -1};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    // Reading to the end before pclose keeps the program from blocking on a full pipe or losing
    // its reader halfway.
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, and the code in it is only valid after a
    // normal exit. Anything else becomes -1, which no test expects.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::string HEADER = "depth |        nodes |     captures |          e.p |        check |  "
                           "       mate |    promotion |       castle \n";

TEST(PerftCommand, StartPositionTableToDepthFive) {
    const RunResult run = runTarvok("-perft 5");
    EXPECT_EQ(run.status, 1);
    // Each row counts its own depth alone, not a running total: 20, then 400, then 8902.
    EXPECT_EQ(run.output,
              HEADER + " 1.           20            0            0            0            0       "
                       "     0            0\n"
                       " 2.          400            0            0            0            0       "
                       "     0            0\n"
                       " 3.         8902           34            0           12            0       "
                       "     0            0\n"
                       " 4.       197281         1576            0          469            8       "
                       "     0            0\n"
                       " 5.      4865609        82719          258        27351          347       "
                       "     0            0\n");
}

TEST(PerftCommand, DeepFiguresFromFen) {
    struct Case {
        const char* fen;
        const char* lastRow;
    };
    const Case cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
         " 4.      4085603       757163         1929        25523           43        15172     "
         "  128013\n"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
         " 5.       674624        52051         1165        52950            0            0     "
         "       0\n"},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
         " 4.       422333       131393            0        15492            5        60032     "
         "    7795\n"},
    };
    for (const Case& c : cases) {
        // The depth is taken from the expected row itself: in " 4.      4085603" the character at
        // index 1 is 4. This works for one-digit depths only.
        const std::string depth = std::string(c.lastRow).substr(1, 1);
        const RunResult run = runTarvok("-perft " + depth + " -fen \"" + c.fen + "\"");
        EXPECT_EQ(run.status, 1);
        // Without this check a shorter output would make the unsigned subtraction below wrap
        // around, and substr would throw instead of the test failing cleanly.
        ASSERT_GE(run.output.size(), std::string(c.lastRow).size());
        EXPECT_EQ(run.output.substr(run.output.size() - std::string(c.lastRow).size()), c.lastRow)
            << c.fen;
    }
}

TEST(PerftCommand, DepthZeroPrintsTheHeaderOnly) {
    // Depth 0 and negative depths give the same result: a header with no rows.
    const RunResult run = runTarvok("-perft 0");
    EXPECT_EQ(run.output, HEADER);
    EXPECT_EQ(runTarvok("-perft -3").output, HEADER);
}

TEST(PerftCommand, DepthsBeyondTheMoveStackAreRefused) {
    // -perft prints its header before the refusal, while -divide prints the refusal alone.
    EXPECT_EQ(runTarvok("-perft 64").output, HEADER + "Depth 64 is too deep (at most 63)\n");
    EXPECT_EQ(runTarvok("-divide 1000").output, "Depth 1000 is too deep (at most 63)\n");
}

TEST(PerftCommand, RejectedFen) {
    for (const char* tool : {"-perft 3", "-divide 3"}) {
        // The board field has three ranks instead of eight. A rejected FEN is the case here that
        // ends with status 0; finished runs end with 1.
        const RunResult run = runTarvok(std::string(tool) + " -fen \"8/8/8 w - - 0 1\"");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "Bad FEN string !\n");
    }
}

TEST(DivideCommand, OneLinePerLegalMoveInGenerationOrder) {
    const RunResult run = runTarvok("-divide 3");
    EXPECT_EQ(run.status, 1);
    // The twenty counts add up to 8902, the node count in the depth 3 row of the start position
    // table, so a change to one must agree with the other.
    const std::string expected[] = {
        "      Nb1-a3 :          400", "      Nb1-c3 :          440", "      Ng1-f3 :          440",
        "      Ng1-h3 :          400", "       a2-a3 :          380", "       b2-b3 :          420",
        "       c2-c3 :          420", "       d2-d3 :          539", "       e2-e3 :          599",
        "       f2-f3 :          380", "       g2-g3 :          420", "       h2-h3 :          380",
        "       a2-a4 :          420", "       b2-b4 :          421", "       c2-c4 :          441",
        "       d2-d4 :          560", "       e2-e4 :          600", "       f2-f4 :          401",
        "       g2-g4 :          421", "       h2-h4 :          420"};
    std::string all;
    for (const std::string& line : expected) all += line + "\n";
    EXPECT_EQ(run.output, all);
}

TEST(DivideCommand, CheckEvasionsInGenerationOrder) {
    // King moves first, then blocks: pawn advance, double advance, knight, bishop, rook.
    const RunResult run = runTarvok(
        "-divide 1 -fen \"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1\"");
    // The bishop on b6 checks the king on g1 through c5, d4, e3 and f2. These six moves are the
    // only answers, and at depth 1 each counts as one node.
    EXPECT_EQ(run.output, "      Kg1-h1 :            1\n       c4-c5 :            1\n"
                          "       d2-d4 :            1\n      Nf3-d4 :            1\n"
                          "      Bb4-c5 :            1\n      Rf1-f2 :            1\n");
}

TEST(DivideCommand, CastlingAndPromotionTexts) {
    const RunResult run = runTarvok("-divide 2 -fen \"r3k3/1P6/8/8/8/8/8/R3K2R w KQq - 0 1\"");
    // Only these lines are looked for, in any order. As an example of a count, b7-b8=Q checks
    // along the last rank, and Black has the rook capture and three king moves: 4.
    for (const char* line : {"         O-O :           13", "       O-O-O :           13",
                             "     b7-b8=Q :            4", "     b7-b8=N :           12",
                             "     b7xa8=R :            3", "      Ra1xa8 :            3"})
        EXPECT_NE(run.output.find(std::string(line) + "\n"), std::string::npos) << line;
}

TEST(DivideCommand, DepthBelowOnePrintsNothing) {
    // Unlike -perft, -divide has no header, so nothing at all is printed, yet the status is still
    // that of a finished run.
    for (const char* depth : {"0", "-2"}) {
        const RunResult run = runTarvok(std::string("-divide ") + depth);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "");
    }
}

} // namespace
