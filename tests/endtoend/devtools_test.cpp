// End to end: the tarvok-tools eval, key, see and order commands as a developer runs them,
// with their exact output, and their answers to wrong arguments and bad FENs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Runs the tarvok-tools program through the shell and compares its exit status, stdout and stderr
// with what a developer should see. One function starts the tool and collects all three; the tests
// feed it from two tables, one of exact answers and one of refusals, and from a few single cases.
// Status 0 goes with an answer on stdout, status 2 with a message on stderr and an empty stdout.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs tarvok-tools with the given (already quoted) arguments.
ToolRun runTools(const std::string& arguments) {
    // A pipe from popen carries stdout alone, so stderr goes through a file. The process id in its
    // name keeps test processes running at the same time from overwriting each other's file.
    const std::string errFile =
        std::string(TARVOK_BINARY_DIR) + "/tests/eval_tools_stderr." + std::to_string(getpid());
    const std::string command =
        std::string(TARVOK_BINARY_DIR) + "/tarvok-tools " + arguments + " 2>" + errFile;
    // Status -1 stands for a run that gave no exit code: popen failed, or the tool was ended by a
    // signal. No expected status equals it, so such a run fails the test.
    ToolRun run{-1, "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
    // pclose waits for the command to end, so the stderr file is complete before it is read below.
    // Its result is a wait status, from which the exit code still has to be extracted.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errFile);
    std::stringstream text;
    text << err.rdbuf();
    run.err = text.str();
    std::remove(errFile.c_str());
    return run;
}

// The quotes are part of the string: the shell needs them to pass a FEN, which contains blanks, as
// one argument.
const char* const START = "\"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"";

struct OutputCase {
    const char* what;
    const char* arguments;
    const char* out;
};

// The see values are exchanges played out on the target square. Pawn takes knight, pawn takes pawn
// leaves knight minus pawn, 225. Rook takes rook and is retaken gives 500 - 500 = 0; a second rook
// behind takes again and makes it 500. In the king case the bishop on g3 covers e5, so the king
// cannot retake and the pawn's 100 stays. In the order output a winning capture or queen promotion
// shows 50000 plus that value: 50100, 50875. The knight moves there and back restore the start key
// although the move counters have advanced.
const OutputCase outputCases[] = {
    {"eval of the start position",
     "eval \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"",
     "score 0\n"
     "material 4125 4125\n"
     "placement -66 -66\n"
     "mobility 4 4\n"
     "safemobility 4 4\n"
     "tropism 0 0\n"
     "kingsafety 0 0\n"
     "patterns 0 0\n"
     "pawns 0 0\n"},
    {"eval after 1.e4", "eval \"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\"",
     "score -3\n"
     "material 4125 4125\n"
     "placement -66 -66\n"
     "mobility 14 4\n"
     "safemobility 13 4\n"
     "tropism 0 0\n"
     "kingsafety -25 0\n"
     "patterns 0 0\n"
     "pawns 0 0\n"},
    {"eval of a recognised draw", "eval \"4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1\"", "score 0\ndraw\n"},
    {"key of the start position",
     "key \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\"", "bd29f4e08de3216a\n"},
    {"key after 1.e4", "key \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\" e2e4",
     "a248aeaaa003ffda\n"},
    {"key back at the start after knight moves",
     "key \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\" g1f3 g8f6 f3g1 f6g8",
     "bd29f4e08de3216a\n"},
    // pawn takes a knight that a pawn defends
    {"see: pawn takes a defended knight", "see \"4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1\" e4d5",
     "225\n"},
    {"see: rook takes a defended rook", "see \"4r1k1/4r3/8/8/8/8/4R3/6K1 w - - 0 1\" e2e7", "0\n"},
    {"see: the x-ray rook behind", "see \"4r1k1/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1\" e2e7", "500\n"},
    {"see: only the king defends", "see \"8/8/3k4/4p3/8/3N2B1/8/6K1 w - - 0 1\" d3e5", "100\n"},
    {"see: quiet queen promotion", "see \"8/P7/8/8/8/8/k7/6K1 w - - 0 1\" a7a8q", "875\n"},
    // the winning capture by value first; quiet moves by history (all 1001) in generation order
    {"order: pawn takes pawn", "order \"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1\"",
     "e4d5 e4xd5 50100\n"
     "e1d1 Ke1-d1 1001\n"
     "e1f1 Ke1-f1 1001\n"
     "e1d2 Ke1-d2 1001\n"
     "e1e2 Ke1-e2 1001\n"
     "e1f2 Ke1-f2 1001\n"
     "e4e5 e4-e5 1001\n"},
    // the knight would lose 225 on d5: 1000 - 225, behind every quiet move
    {"order: losing capture last", "order \"6k1/8/4p3/3p4/8/2N5/8/7K w - - 0 1\"",
     "c3b1 Nc3-b1 1001\n"
     "c3d1 Nc3-d1 1001\n"
     "c3a2 Nc3-a2 1001\n"
     "c3e2 Nc3-e2 1001\n"
     "c3a4 Nc3-a4 1001\n"
     "c3e4 Nc3-e4 1001\n"
     "c3b5 Nc3-b5 1001\n"
     "h1g1 Kh1-g1 1001\n"
     "h1g2 Kh1-g2 1001\n"
     "h1h2 Kh1-h2 1001\n"
     "c3d5 Nc3xd5 775\n"},
    // the queen promotion is judged by exchange (875); under-promotions are quiet
    {"order: promotions", "order \"7k/P7/8/8/8/8/8/7K w - - 0 1\"",
     "a7a8q a7-a8=Q 50875\n"
     "a7a8r a7-a8=R 1001\n"
     "a7a8n a7-a8=N 1001\n"
     "a7a8b a7-a8=B 1001\n"
     "h1g1 Kh1-g1 1001\n"
     "h1g2 Kh1-g2 1001\n"
     "h1h2 Kh1-h2 1001\n"},
};

TEST(EvalTools, ExactOutput) {
    for (const OutputCase& c : outputCases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTools(c.arguments);
        // The tool's own message is printed with a failed status, since it usually tells why.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

struct ErrorCase {
    const char* what;
    const char* arguments;
    const char* errStart; // the beginning of the message on stderr
};

// The usage cases have a wrong command or number of arguments; the others get past that check and
// fail on their content. The bad FENs cover missing counters, too few ranks, a rank of nine pawns
// and plain text.
const ErrorCase errorCases[] = {
    {"no command", "", "usage:"},
    {"unknown command", "evaluate x", "usage:"},
    {"eval without a FEN", "eval", "usage:"},
    {"eval with two arguments", "eval a b", "usage:"},
    {"key without a FEN", "key", "usage:"},
    {"see without a move", "see \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"", "usage:"},
    {"order with a move", "order \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\" e1e2", "usage:"},
    {"eval of a bad FEN", "eval \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\"",
     "invalid FEN"},
    {"key of a bad FEN", "key \"8/8/8/8 w - - 0 1\"", "invalid FEN"},
    {"see of a bad FEN", "see \"ppppppppp/8/8/8/8/8/8/8 w - - 0 1\" e2e4", "invalid FEN"},
    {"order of a bad FEN", "order \"nonsense\"", "invalid FEN"},
    {"key with an illegal move", "key \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\" e1e3", "illegal move"},
    {"see of a move the position lacks", "see \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\" e2e4",
     "not a move"},
    {"book show of a bad FEN",
     "book show " TARVOK_SOURCE_DIR "/tests/fuzz/corpus/book/small nonsense", "invalid FEN"},
    // a folder opens like a file, but holds no games to read
    {"book build from a folder",
     "book build " TARVOK_SOURCE_DIR " " TARVOK_BINARY_DIR "/tests/folder_book.bin",
     "book build: cannot read"},
};

TEST(EvalTools, ErrorsExitWithStatusTwo) {
    for (const ErrorCase& c : errorCases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTools(c.arguments);
        EXPECT_EQ(run.status, 2);
        // Nothing may reach stdout on an error, so a script reading it cannot take part of an
        // answer for a result.
        EXPECT_EQ(run.out, "");
        // rfind with position 0 tests for a prefix; the rest of the message is left open.
        EXPECT_EQ(run.err.rfind(c.errStart, 0), 0u) << run.err;
    }
}

// Asked for, the usage is the answer: on stdout, status 0.
TEST(EvalTools, HelpPrintsTheUsage) {
    for (const char* help : {"help", "--help", "-h"}) {
        SCOPED_TRACE(help);
        const ToolRun run = runTools(help);
        // The same text for a missing command counts as an error, with status 2 and on stderr.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("usage: tarvok-tools COMMAND", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

// A refused book build writes no book.
TEST(EvalTools, BookBuildFromAFolderWritesNothing) {
    const std::string book = std::string(TARVOK_BINARY_DIR) + "/tests/folder_book.bin";
    // The file is removed first because one left by an earlier run would make the check below fail
    // even when this run wrote nothing.
    std::remove(book.c_str());
    EXPECT_EQ(runTools("book build " + std::string(TARVOK_SOURCE_DIR) + " " + book).status, 2);
    EXPECT_FALSE(std::ifstream(book).good());
}

// A key that fails at the second move reports it and prints no key.
TEST(EvalTools, KeyStopsAtTheFirstRejectedMove) {
    // The first e2e4 is legal; after it Black is to move and e2 is empty, so the second is
    // refused. The key reached after the first move must not be printed.
    const ToolRun run = runTools(std::string("key ") + START + " e2e4 e2e4");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("e2e4"), std::string::npos);
}

} // namespace
