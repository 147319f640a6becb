// Several search threads through the real program, as a GUI drives it: every way a search ends
// (stop, ponderhit, isready while thinking, quit, the end of the input, a limit) must end the
// helpers' searches with the main one, before the move line, and the helpers must be ready
// for the next search after a new game, a new table or another thread count. scripts/test runs
// these under ThreadSanitizer as well (the tsan stage), where a helper that touched the game
// while the engine waits, or a table cleared under a running helper, is a reported race.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/enginepipe.h"

namespace {
constexpr int ANSWER_MS = 120000; // a ThreadSanitizer build on a busy machine is slow
const std::regex
    BESTMOVE(R"(bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?)");
const std::regex NODES(R"(info depth \d+ .* nodes (\d+) nps (\d+) pv .*)");
const char* const MIDDLE =
    "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

class ThreadsRun : public ::testing::Test {
  protected:
    void start(const std::string& ini = "[Engine]\nHash=16\nThreads=4\n") {
        dir_.write("tarvok.ini", ini);
        ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
        engine_.send("uci");
        ASSERT_TRUE(engine_.readUntilPrefix("uciok", ANSWER_MS));
    }
    void send(const std::string& line) { engine_.send(line); }
    // The move line of the running search; fails when none comes.
    std::string bestMove(std::vector<std::string>* seen = nullptr) {
        std::optional<std::string> line = engine_.readUntilPrefix("bestmove ", ANSWER_MS, seen);
        EXPECT_TRUE(line && std::regex_match(*line, BESTMOVE)) << (line ? *line : "no move line");
        return line ? *line : "";
    }
    void ready() { EXPECT_TRUE(engine_.readUntilPrefix("readyok", ANSWER_MS)); }
    // The program's exit status, and no report of ThreadSanitizer (or another sanitizer) on
    // its error output.
    void expectCleanExit() {
        EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
        const std::string errors = engine_.errorText();
        EXPECT_EQ(errors.find("WARNING:"), std::string::npos) << errors;
        EXPECT_EQ(errors.find("ERROR:"), std::string::npos) << errors;
    }

    ScratchDir dir_;
    EnginePipe engine_;
};

TEST_F(ThreadsRun, EveryWayASearchEndsEndsTheHelpersToo) {
    start();
    send("setoption name Ponder value true");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // A stop at once and a stop in the middle, with isready answered while thinking.
        send(MIDDLE);
        send("go infinite");
        send("stop");
        bestMove();
        send(MIDDLE);
        send("go infinite");
        ASSERT_TRUE(engine_.readUntilPrefix("info depth 6 ", ANSWER_MS));
        send("isready");
        ready();
        send("stop");
        bestMove();

        // A ponder search turned into the search for the move by the ponderhit, then ended
        // by its clock; and one released by a stop.
        send(MIDDLE + std::string(" moves e1g1"));
        send("go ponder wtime 2000 btime 2000");
        ASSERT_TRUE(engine_.readUntilPrefix("info depth 4 ", ANSWER_MS));
        send("ponderhit");
        bestMove();
        send("go ponder wtime 2000 btime 2000");
        send("stop");
        bestMove();

        // The limits end a search of several threads as they end one: depth, nodes, time.
        for (const char* go : {"go depth 7", "go nodes 20000", "go movetime 100",
                               "go wtime 300 btime 300 winc 10 binc 10"}) {
            SCOPED_TRACE(go);
            send("position startpos moves e2e4");
            send(go);
            bestMove();
        }

        // Between searches: a new game, a new table, another number of threads, lines.
        send("ucinewgame");
        send(round % 2 ? "setoption name Hash value 8" : "setoption name Hash value 32");
        send(round == 1 ? "setoption name Threads value 2" : "setoption name Threads value 5");
        send(round == 2 ? "setoption name MultiPV value 3" : "setoption name MultiPV value 1");
        send("setoption name Clear Hash");
        send("isready");
        ready();
    }
    // A Threads change sent while the engine thinks waits for the search's end.
    send(MIDDLE);
    send("go infinite");
    send("setoption name Threads value 3");
    send("isready");
    ready();
    send("stop");
    bestMove();
    send("quit");
    expectCleanExit();
}

TEST_F(ThreadsRun, TheNodeLimitIsThatOfEveryThread) {
    start("[Engine]\nHash=16\nThreads=1\n");
    // The nodes of the last report of a search under `go`, with this many threads.
    auto reportedNodes = [&](int threads, const char* go) {
        send("setoption name Threads value " + std::to_string(threads));
        send("ucinewgame");
        send(MIDDLE);
        send(go);
        std::vector<std::string> seen;
        bestMove(&seen);
        uint64_t nodes = 0;
        std::smatch match;
        for (const std::string& line : seen)
            if (std::regex_match(line, match, NODES)) nodes = std::stoull(match[1]);
        return nodes;
    };
    // A node limit is the sum of all threads' nodes: no report goes beyond it by more than
    // the helpers' last uncounted nodes.
    constexpr uint64_t LIMIT = 400000;
    for (int threads : {1, 4}) {
        const uint64_t nodes = reportedNodes(threads, "go nodes 400000");
        EXPECT_GT(nodes, 0u) << threads;
        EXPECT_LE(nodes, LIMIT + 4 * 1024) << threads;
    }
    send("quit");
    expectCleanExit();
}

TEST_F(ThreadsRun, TheEndOfTheInputWhileThinkingEndsEveryThread) {
    for (const char* go : {"go infinite", "go ponder wtime 5000 btime 5000", "go depth 40"}) {
        SCOPED_TRACE(go);
        EnginePipe engine;
        dir_.write("tarvok.ini", "[Engine]\nHash=16\nThreads=8\n");
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir_.path()));
        engine.send("uci");
        engine.send(MIDDLE);
        engine.send(go);
        ASSERT_TRUE(engine.readUntilPrefix("info depth 5 ", ANSWER_MS));
        engine.closeInput();
        EXPECT_TRUE(engine.readUntilPrefix("bestmove ", ANSWER_MS));
        EXPECT_EQ(engine.waitExit(ANSWER_MS), 1);
        EXPECT_EQ(engine.errorText().find("WARNING:"), std::string::npos);
    }
}

TEST_F(ThreadsRun, XboardCoresSetsTheThreadsOfAnalysisAndPlay) {
    dir_.write("tarvok.ini", "[Engine]\nHash=16\n");
    ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
    send("xboard");
    send("protover 2");
    ASSERT_TRUE(engine_.readUntil(
        [](const std::string& l) { return l.find(" smp=1 ") != std::string::npos; }, ANSWER_MS));
    send("cores 4");
    send("new");
    send("analyze");
    send("ping 1");
    ASSERT_TRUE(engine_.readUntilPrefix("pong 1", ANSWER_MS));
    send("e2e4");
    send("exit");
    send("st 1");
    send("go");
    EXPECT_TRUE(engine_.readUntilPrefix("move ", ANSWER_MS));
    send("cores 1");
    send("go");
    EXPECT_TRUE(engine_.readUntilPrefix("move ", ANSWER_MS));
    send("quit");
    expectCleanExit();
}

// Many short searches with eight threads: every go gets its one move line, whenever the stop
// comes, and the helpers are parked and woken every time without a lost wake-up.
TEST_F(ThreadsRun, AThousandGoStopCyclesWithEightThreads) {
    start("[Engine]\nHash=16\nThreads=8\n");
    constexpr int CYCLES = 1000;
    int moves = 0;
    for (int cycle = 0; cycle < CYCLES; ++cycle) {
        send(cycle % 3 ? MIDDLE : "position startpos");
        send("go infinite");
        if (cycle % 4 == 0) {
            ASSERT_TRUE(engine_.readUntilPrefix("info depth 2 ", ANSWER_MS));
        }
        send("stop");
        if (bestMove().empty()) break;
        ++moves;
    }
    EXPECT_EQ(moves, CYCLES);
    send("quit");
    expectCleanExit();
}
} // namespace
