// The real program behind pipes, as a GUI sees it: the banner, the first-line rule, the UCI
// and xboard conversations, commands while the engine thinks, and the command-line modes.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "support/enginepipe.h"
#include "support/protocol_lines.h"

namespace {
constexpr int ANSWER_MS =
    60000; // a wait, not a measure: a sanitizer build on a busy machine is slow
const std::string BANNER = protocol_lines::BANNER;
const std::string FEATURES = protocol_lines::FEATURES;
// With the tarvok.ini of the fixture (Hash=16, no book).
const std::vector<std::string> HANDSHAKE = [] {
    std::vector<std::string> lines = {"id name Tarvok 1.1b", "id author Quelbrin"};
    for (const std::string& option : protocol_lines::uciOptionLines(16)) lines.push_back(option);
    lines.push_back("uciok");
    return lines;
}();

const std::regex UCI_INFO(
    R"(info depth (\d+) seldepth \d+ score (cp -?\d+|mate -?\d+) time \d+ nodes \d+ nps -?\d+ pv ((?:[a-h][1-8][a-h][1-8][nbrq]? )*))");
const std::regex XBOARD_INFO(R"((\d+) -?\d+ \d+ \d+ (?:[a-h][1-8][a-h][1-8][nbrq]? )*)");
const std::regex MOVE(R"([a-h][1-8][a-h][1-8][nbrq]?)");

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}
// The rank digit of a coordinate move's from square.
char fromRank(const std::string& move) {
    return move.size() >= 2 ? move[1] : '?';
}

// The engine in a scratch directory with a small table.
class EngineRun : public ::testing::Test {
  protected:
    void SetUp() override { dir_.write("tarvok.ini", "[Engine]\nHash=16\n"); }
    void start(std::vector<std::string> args = {}) {
        args.insert(args.begin(), tarvokBinary());
        ASSERT_TRUE(engine_.start(args, dir_.path()));
    }
    void expectLine(const std::string& line) {
        std::optional<std::string> got = engine_.readLine(ANSWER_MS);
        ASSERT_TRUE(got) << "waiting for: " << line;
        EXPECT_EQ(*got, line);
    }
    void startUci() {
        start();
        expectLine(BANNER);
        engine_.send("uci");
        for (const std::string& line : HANDSHAKE) expectLine(line);
    }
    // Waits for a bestmove line, checking every info line before it; returns the depths
    // reported and the move.
    std::string awaitBestMove(std::vector<int>* depths = nullptr, std::string* lastPv = nullptr) {
        for (;;) {
            std::optional<std::string> line = engine_.readLine(ANSWER_MS);
            if (!line) {
                ADD_FAILURE() << "no bestmove";
                return "";
            }
            if (startsWith(*line, "bestmove ")) return line->substr(9);
            // Notes, such as the table size, and the once-a-second progress lines.
            if (startsWith(*line, "info string ") || startsWith(*line, "info time ") ||
                startsWith(*line, "info currmove "))
                continue;
            std::smatch match;
            EXPECT_TRUE(std::regex_match(*line, match, UCI_INFO)) << *line;
            if (depths && !match.empty()) depths->push_back(std::stoi(match[1]));
            if (lastPv && !match.empty()) *lastPv = match[3];
        }
    }

    ScratchDir dir_;
    EnginePipe engine_;
};

struct SessionCase {
    const char* name;
    const char* input;
    std::vector<std::string> output; // after the banner, all of it
};

TEST_F(EngineRun, FirstLineAndLineReading) {
    std::vector<std::string> handshakeAndReady = HANDSHAKE;
    handshakeAndReady.push_back("readyok");
    const SessionCase cases[] = {
        {"uci with a blank", "uci \nisready\n", {}},
        {"capitals", "UCI\nisready\n", {}},
        {"another word", "hello\nuci\n", {}},
        {"nothing at all", "", {}},
        {"xboard", "xboard\nping 3\nquit\nping 4\n", {FEATURES, "pong 3"}},
        {"empty lines first", "\n\nuci\n\nisready\n", handshakeAndReady},
        {"end of input is quit", "uci\n", HANDSHAKE},
        {"CR LF lines", "uci\r\nisready\r\n", handshakeAndReady},
        {"CR LF empty lines first", "\r\n\r\nuci\r\nisready\r\n", handshakeAndReady},
        {"CR inside the first line", "u\rci\n", {}},
    };
    for (const SessionCase& c : cases) {
        EnginePipe engine;
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir_.path()));
        engine.sendRaw(c.input);
        engine.closeInput();
        std::vector<std::string> out = engine.readAll(ANSWER_MS);
        ASSERT_FALSE(out.empty()) << c.name;
        EXPECT_EQ(out[0], BANNER) << c.name;
        EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.end()), c.output) << c.name;
        EXPECT_EQ(engine.waitExit(ANSWER_MS), 1) << c.name;
    }
}

// Started by hand (standard input a terminal) the engine says on stderr what to type; a GUI's
// pipe gets nothing there, and standard output is the same either way.
TEST_F(EngineRun, TerminalHintOnStderrOnlyForATerminal) {
    int pipeStatus = 0;
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "terminal" : "pipe");
        EnginePipe engine;
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir_.path(), terminal));
        engine.send("xboard");
        engine.send("ping 7");
        engine.send("quit");
        EXPECT_EQ(engine.readAll(ANSWER_MS),
                  (std::vector<std::string>{BANNER, FEATURES, "pong 7"}));
        const int status = engine.waitExit(ANSWER_MS);
        EXPECT_EQ(engine.errorText(),
                  terminal ? "Tarvok is a chess engine for GUIs (README.md). To try it here, type "
                             "uci,\nthen go (it answers with bestmove), then quit.\n"
                           : "");
        if (terminal) {
            EXPECT_EQ(status, pipeStatus);
        }
        pipeStatus = status;
    }
}

TEST_F(EngineRun, LongLineArrivesAsTwoCommands) {
    startUci();
    // 5000 characters: 4095 of them make one unknown command, the rest is "go ... depth 1".
    std::string line = std::string(4095, 'x') + "go" + std::string(896, ' ') + "depth 1";
    ASSERT_EQ(line.size(), 5000u);
    engine_.send(line);
    std::vector<int> depths;
    std::string move = awaitBestMove(&depths);
    EXPECT_EQ(depths, std::vector<int>{1});
    EXPECT_TRUE(std::regex_match(move, MOVE)) << move;
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

TEST_F(EngineRun, UciDepthSearchReportsEveryIteration) {
    startUci();
    engine_.send("isready");
    expectLine("readyok");
    engine_.send("position startpos moves e2e4 e7e5");
    engine_.send("go depth 5");
    std::vector<int> depths;
    std::string pv;
    std::string move = awaitBestMove(&depths, &pv);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(startsWith(pv, move + " ")) << pv;
    EXPECT_TRUE(fromRank(move) == '1' || fromRank(move) == '2') << move; // White to move
    engine_.send("stop");                                                // nothing runs: no answer
    engine_.send("isready");
    expectLine("readyok");
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

TEST_F(EngineRun, NoLegalMoveGivesTheNullMove) {
    startUci();
    const char* positions[] = {
        "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", // mated
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",                                // stalemated
    };
    for (const char* fen : positions) {
        engine_.send(std::string("position fen ") + fen);
        engine_.send("go depth 3");
        EXPECT_EQ(awaitBestMove(), "0000") << fen;
    }
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

TEST_F(EngineRun, CommandsWhileThinking) {
    startUci();
    engine_.send("position startpos");
    engine_.send("go infinite");
    ASSERT_TRUE(engine_.readUntilPrefix("info depth 2", ANSWER_MS));

    // isready is answered from inside the search.
    auto asked = std::chrono::steady_clock::now();
    engine_.send("isready");
    std::vector<std::string> seen;
    ASSERT_TRUE(
        engine_.readUntil([](const std::string& l) { return l == "readyok"; }, ANSWER_MS, &seen));
    double readyMs = millisecondsSince(asked);
    for (const std::string& line : seen) EXPECT_FALSE(startsWith(line, "bestmove")) << line;

    // A new position and search wait until the running one has ended.
    engine_.send("position startpos moves e2e4");
    engine_.send("go depth 2");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    asked = std::chrono::steady_clock::now();
    engine_.send("stop");
    std::string first = awaitBestMove();
    double stopMs = millisecondsSince(asked);
    EXPECT_TRUE(fromRank(first) == '1' || fromRank(first) == '2') << first; // White's move
    std::vector<int> depths;
    std::string second = awaitBestMove(&depths);
    EXPECT_EQ(depths, (std::vector<int>{1, 2}));
    EXPECT_TRUE(fromRank(second) == '7' || fromRank(second) == '8') << second; // Black's
    engine_.send("isready");
    expectLine("readyok"); // and nothing else came in between
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
    std::printf("[ latency  ] isready %.1f ms, stop %.1f ms (while thinking)\n", readyMs, stopMs);
}

TEST_F(EngineRun, QuitOrEndOfInputDuringASearchStillDeliversTheMove) {
    for (bool endOfInput : {false, true}) {
        EnginePipe engine;
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir_.path()));
        engine.send("uci");
        engine.send("go infinite");
        ASSERT_TRUE(engine.readUntilPrefix("info depth 2", ANSWER_MS));
        if (endOfInput)
            engine.closeInput();
        else
            engine.send("quit");
        std::optional<std::string> best = engine.readUntilPrefix("bestmove ", ANSWER_MS);
        ASSERT_TRUE(best) << endOfInput;
        EXPECT_TRUE(std::regex_match(best->substr(9), MOVE)) << *best;
        EXPECT_TRUE(engine.readAll(ANSWER_MS).empty());
        EXPECT_EQ(engine.waitExit(ANSWER_MS), 1);
    }
}

TEST_F(EngineRun, XboardConversation) {
    start();
    expectLine(BANNER);
    engine_.send("xboard");
    expectLine(FEATURES); // at once, before protover
    engine_.send("protover 2");
    for (const std::string& option : protocol_lines::xboardOptionFeatures()) expectLine(option);
    engine_.send("new");
    engine_.send("sd 2");
    engine_.send("e2e4");
    std::vector<std::string> seen;
    std::optional<std::string> reply = engine_.readUntilPrefix("move ", ANSWER_MS, &seen);
    ASSERT_TRUE(reply);
    std::string blackMove = reply->substr(5);
    EXPECT_TRUE(std::regex_match(blackMove, MOVE)) << blackMove;
    EXPECT_TRUE(fromRank(blackMove) == '7' || fromRank(blackMove) == '8') << blackMove;
    seen.pop_back();
    ASSERT_EQ(seen.size(), 2u); // one thinking line per iteration
    for (const std::string& line : seen) EXPECT_TRUE(std::regex_match(line, XBOARD_INFO)) << line;

    // A refused move is named and no search starts; force mode plays moves, and refuses
    // them, silently.
    engine_.send("e2e5");
    expectLine("Illegal move: e2e5");
    engine_.send("force");
    engine_.send("d2d4");
    engine_.send("e2e5");
    engine_.send("ping 1");
    expectLine("pong 1");
    engine_.send("go"); // Black to move: the engine plays it and leaves force mode
    reply = engine_.readUntilPrefix("move ", ANSWER_MS);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(std::regex_match(reply->substr(5), MOVE)) << *reply;
    engine_.send("undo");
    engine_.send("undo");
    engine_.send("ping 2");
    expectLine("pong 2");
    engine_.send("g1f3"); // the position after 1. e4 ...: White may play Nf3
    reply = engine_.readUntilPrefix("move ", ANSWER_MS);
    ASSERT_TRUE(reply);

    // A mate in one from a set-up position, then the results when no move is left.
    engine_.send("setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    engine_.send("go");
    reply = engine_.readUntilPrefix("move ", ANSWER_MS);
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "move a1a8");
    const std::pair<const char*, const char*> ends[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "0-1 {Black mates}"},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "1-0 {White mates}"},
        {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "1/2-1/2 {Stalemate}"},
    };
    for (const auto& [fen, result] : ends) {
        engine_.send(std::string("setboard ") + fen);
        engine_.send("go");
        std::optional<std::string> line = engine_.readUntil(
            [](const std::string& l) { return !std::regex_match(l, XBOARD_INFO); }, ANSWER_MS);
        ASSERT_TRUE(line) << fen;
        EXPECT_EQ(*line, result);
    }

    // While it thinks, ping is answered at once; quit still brings the move.
    engine_.send("new");
    engine_.send("level 0 5 0");
    engine_.send("st 30");
    engine_.send("go");
    ASSERT_TRUE(engine_.readUntil(
        [](const std::string& l) { return std::regex_match(l, XBOARD_INFO); }, ANSWER_MS));
    engine_.send("ping 9");
    ASSERT_TRUE(engine_.readUntil([](const std::string& l) { return l == "pong 9"; }, ANSWER_MS));
    engine_.send("quit");
    reply = engine_.readUntilPrefix("move ", ANSWER_MS);
    ASSERT_TRUE(reply);
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

TEST_F(EngineRun, PerftAndDivideCommandsInBothProtocols) {
    startUci();
    engine_.send("position startpos moves e2e4");
    engine_.send("perft 2");
    engine_.send("isready");
    std::vector<std::string> table;
    ASSERT_TRUE(
        engine_.readUntil([](const std::string& l) { return l == "readyok"; }, ANSWER_MS, &table));
    table.pop_back();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].rfind("depth |", 0), 0u);
    EXPECT_NE(table[2].find(" 600 "), std::string::npos) << table[2]; // 20 replies x 30
    engine_.send("perft");
    engine_.send("divide 0");
    engine_.send("divide 1");
    engine_.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(
        engine_.readUntil([](const std::string& l) { return l == "readyok"; }, ANSWER_MS, &lines));
    EXPECT_EQ(lines.size(), 21u); // Black's 20 replies, nothing for the other two
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);

    EnginePipe xboard;
    ASSERT_TRUE(xboard.start({tarvokBinary()}, dir_.path()));
    xboard.send("xboard");
    xboard.send("perft 1");
    xboard.send("divide 2");
    xboard.send("quit");
    lines = xboard.readAll(ANSWER_MS);
    ASSERT_EQ(lines.size(), 2u + 2u + 20u); // banner, features, perft table, divide lines
    EXPECT_EQ(lines[2].rfind("depth |", 0), 0u);
    EXPECT_NE(lines[3].find(" 20 "), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find(": "), std::string::npos) << lines[4];
}

TEST_F(EngineRun, AFloodOfCommandsDuringASearchLosesNone) {
    startUci();
    engine_.send("go infinite");
    ASSERT_TRUE(engine_.readUntilPrefix("info depth 2", ANSWER_MS));
    // Many commands that wait for the search, then the stop behind them: the stop is read at
    // once, and every waiting command is carried out afterwards, in order.
    std::string flood;
    for (int i = 0; i < 40; ++i) flood += "perft 1\n";
    engine_.sendRaw(flood + "stop\n");
    ASSERT_TRUE(engine_.readUntilPrefix("bestmove ", ANSWER_MS));
    engine_.send("isready");
    std::vector<std::string> lines;
    ASSERT_TRUE(
        engine_.readUntil([](const std::string& l) { return l == "readyok"; }, ANSWER_MS, &lines));
    int tables = 0;
    for (const std::string& line : lines) tables += line.rfind("depth |", 0) == 0;
    EXPECT_EQ(tables, 40);
    EXPECT_EQ(lines.size(), 40u * 2 + 1);
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

struct CommandLineCase {
    std::vector<std::string> args;
    bool engineMode;
    size_t lines; // output lines of a tool run
    int status;
};

TEST_F(EngineRun, CommandLineModes) {
    const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
    const CommandLineCase cases[] = {
        {{}, true, 0, 1},
        {{"-perft"}, true, 0, 1},
        {{"-perft", "2"}, false, 3, 1},
        {{"-perft", "2", "-fen", fen}, false, 3, 1},
        {{"-perft", "2", "-fen"}, true, 0, 1},
        {{"-perft", "2", "3"}, true, 0, 1},
        {{"-perft", "2", "-fan", fen}, true, 0, 1},
        {{"-perft", "2", "-fen", fen, "x"}, true, 0, 1},
        {{"-perft", "0"}, false, 1, 1},
        {{"-perft", "1", "-fen", "bad"}, false, 1, 0},
        {{"-divide", "1"}, false, 20, 1},
        {{"-divide", "2", "-fen", fen}, false, 6, 1},
        {{"-divide"}, true, 0, 1},
        {{"-testsuite"}, true, 0, 1},
        {{"-Perft", "2"}, true, 0, 1},
        {{"perft", "2"}, true, 0, 1},
    };
    for (const CommandLineCase& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), tarvokBinary());
        EnginePipe engine;
        ASSERT_TRUE(engine.start(args, dir_.path()));
        engine.closeInput();
        std::vector<std::string> out = engine.readAll(ANSWER_MS);
        std::string shown = c.args.empty() ? "(none)" : c.args[0] + " ...";
        if (c.engineMode) {
            EXPECT_EQ(out, std::vector<std::string>{BANNER}) << shown << " " << c.args.size();
        } else {
            EXPECT_EQ(out.size(), c.lines) << shown << " " << c.args.size();
            EXPECT_TRUE(out.empty() || out[0] != BANNER) << shown;
        }
        EXPECT_EQ(engine.waitExit(ANSWER_MS), c.status) << shown << " " << c.args.size();
    }
}
} // namespace
