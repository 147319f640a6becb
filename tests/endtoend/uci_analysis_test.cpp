// Analysis and pondering through the real program's UCI command loop: go infinite and go ponder
// (with stop, ponderhit, quit and the end of the input arriving at every stage of a search),
// searchmoves, go mate, the progress lines, the info strings (the book loaded, an unplayable
// move, a refused FEN, an unknown command) and the console commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <set>
#include <thread>

#include "support/a4book.h"
#include "support/enginepipe.h"

namespace {
constexpr int ANSWER_MS =
    60000; // a wait, not a measure: a sanitizer build on a busy machine is slow
const std::regex
    ITERATION(R"(info depth (\d+) seldepth (\d+) score (cp -?\d+|mate -?\d+) time \d+ )"
              R"(nodes \d+ nps -?\d+ pv ((?:[a-h][1-8][a-h][1-8][nbrq]? )*))");
const std::regex PROGRESS(R"(info time (\d+) nodes \d+ nps -?\d+ hashfull (\d+))");
const std::regex CURRMOVE(R"(info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber (\d+))");
const std::regex BESTMOVE(
    R"(bestmove ([a-h][1-8][a-h][1-8][nbrq]?|0000)(?: ponder [a-h][1-8][a-h][1-8][nbrq]?)?)");

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

class UciRun : public ::testing::Test {
  protected:
    // Starts the engine with the configuration and returns the handshake's lines.
    std::vector<std::string> start(const std::string& ini = "[Engine]\nHash=16\n") {
        dir_.write("tarvok.ini", ini);
        EXPECT_TRUE(engine_->start({tarvokBinary()}, dir_.path()));
        engine_->send("uci");
        std::vector<std::string> lines;
        EXPECT_TRUE(engine_->readUntilPrefix("uciok", ANSWER_MS, &lines));
        return lines;
    }
    void send(const std::string& line) { engine_->send(line); }
    // A fresh program in the same directory; the old one is ended first.
    void restart() { engine_ = std::make_unique<EnginePipe>(); }
    // The search's lines up to its move line, which is returned (empty on timeout). Every line
    // must be a report of the running search.
    std::string bestMove(int timeoutMs = ANSWER_MS) {
        std::vector<std::string> seen;
        std::optional<std::string> line = engine_->readUntilPrefix("bestmove ", timeoutMs, &seen);
        for (const std::string& l : seen) {
            EXPECT_TRUE(std::regex_match(l, ITERATION) || std::regex_match(l, PROGRESS) ||
                        std::regex_match(l, CURRMOVE) || std::regex_match(l, BESTMOVE) ||
                        startsWith(l, "info string hash "))
                << l;
            if (std::regex_match(l, ITERATION)) iterations_.push_back(l);
            lines_.push_back(l);
        }
        return line ? *line : "";
    }
    // Reads for `ms` and fails on a move line.
    void expectNoMove(int ms, const char* why) {
        for (const std::string& line : engine_->readAll(ms)) {
            EXPECT_FALSE(startsWith(line, "bestmove")) << why << ": " << line;
            if (std::regex_match(line, ITERATION)) iterations_.push_back(line);
            lines_.push_back(line);
        }
    }
    std::string moveOf(const std::string& line) {
        std::smatch match;
        return std::regex_match(line, match, BESTMOVE) ? std::string(match[1]) : "";
    }
    void quit() {
        send("quit");
        EXPECT_EQ(engine_->waitExit(ANSWER_MS), 1);
    }

    ScratchDir dir_;
    std::unique_ptr<EnginePipe> engine_ = std::make_unique<EnginePipe>();
    std::vector<std::string> iterations_;
    std::vector<std::string> lines_;
};

// Positions where a search ends by itself at once or soon: no legal move, one legal move, a
// mate in one.
struct EndsByItself {
    const char* name;
    const char* position;
    const char* move; // what the held move line names
};
const EndsByItself endsByItself[] = {
    {"mated", "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "0000"},
    {"stalemated", "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "0000"},
    {"one legal move", "position fen 7k/8/5Q1K/8/8/8/8/8 b - - 0 1", "h8g8"},
    {"mate in one", "position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8"},
};

TEST_F(UciRun, InfiniteHoldsTheMoveUntilStopQuitOrTheEndOfInput) {
    for (const EndsByItself& c : endsByItself) {
        for (const char* release : {"stop", "quit", "end of input"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + release);
            restart();
            start();
            send(c.position);
            send("go infinite");
            expectNoMove(400, "held until the GUI releases it");
            if (std::string(release) == "end of input")
                engine_->closeInput();
            else
                send(release);
            EXPECT_EQ(moveOf(bestMove()), c.move);
            if (std::string(release) == "stop") quit();
            EXPECT_EQ(engine_->waitExit(ANSWER_MS), 1);
        }
    }
}

TEST_F(UciRun, InfiniteAndPonderSearchInsteadOfPlayingTheBookMove) {
    writeA4Book(dir_, "tarvokopenbook.bin");
    start("[Engine]\nHash=16\nBook=1\n");
    EXPECT_EQ(engine_->readLine(ANSWER_MS).value_or(""),
              "info string book tarvokopenbook.bin loaded: 1 positions");
    send("position startpos");
    send("go depth 3");
    EXPECT_EQ(moveOf(bestMove()), "a2a4"); // the book still answers a timed or depth search
    for (const char* go : {"go infinite", "go ponder movetime 100000"}) {
        SCOPED_TRACE(go);
        iterations_.clear();
        send("position startpos");
        send(go);
        expectNoMove(300, "a book move would come at once");
        send("stop");
        const std::string move = moveOf(bestMove());
        EXPECT_NE(move, "a2a4");
        EXPECT_FALSE(iterations_.empty()) << "the search reported nothing";
    }
    quit();
}

TEST_F(UciRun, StopAndPonderhitAtEveryStageOfASearch) {
    start();
    send("setoption name Ponder value true");
    const std::string middle =
        "position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

    // Before the first iteration is over: the move comes at once all the same.
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
        SCOPED_TRACE(go);
        send(middle);
        send(go);
        send("stop");
        EXPECT_NE(moveOf(bestMove()), "");
    }
    send(middle);
    send("go ponder movetime 200");
    send("ponderhit");
    EXPECT_NE(moveOf(bestMove()), "");

    // Mid-search: stop sends the move (pondering has no limit: nothing else would); a
    // ponderhit starts the go line's clock then.
    send(middle);
    send("go ponder wtime 60000 btime 60000");
    expectNoMove(700, "pondering has no limit");
    send("stop");
    EXPECT_NE(moveOf(bestMove()), "");

    send(middle);
    send("go ponder movetime 600");
    expectNoMove(900, "the movetime counts from the ponderhit");
    send("ponderhit");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_NE(moveOf(bestMove()), "");
    EXPECT_GT(millisecondsSince(before), 300) << "the time already pondered was counted";

    // A depth already passed while pondering ends the search at the ponderhit.
    send(middle);
    send("go ponder depth 2");
    expectNoMove(500, "pondering has no limit");
    send("ponderhit");
    EXPECT_NE(moveOf(bestMove()), "");

    // After the search ended by itself (no legal move): the move waits for the ponderhit or
    // the stop.
    for (const char* release : {"ponderhit", "stop"}) {
        SCOPED_TRACE(release);
        send("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
        send("go ponder wtime 1000 btime 1000");
        expectNoMove(400, "held while pondering");
        send(release);
        EXPECT_EQ(moveOf(bestMove()), "0000");
    }
    // A depth-limited search that ended by itself answers neither: nothing more is said.
    send(middle);
    send("go depth 3");
    EXPECT_NE(moveOf(bestMove()), "");
    send("stop");
    send("ponderhit");
    send("isready");
    std::vector<std::string> after;
    ASSERT_TRUE(engine_->readUntilPrefix("readyok", ANSWER_MS, &after));
    EXPECT_EQ(after.size(), 1u) << after[0];
    quit();
}

TEST_F(UciRun, PonderMoveNamedOnlyWithThePonderOption) {
    start();
    send("position startpos moves e2e4 e7e5");
    send("go depth 4");
    std::smatch match;
    std::string line = bestMove();
    EXPECT_EQ(line.find(" ponder "), std::string::npos) << line;
    send("setoption name Ponder value true");
    send("go depth 4");
    line = bestMove();
    EXPECT_NE(line.find(" ponder "), std::string::npos) << line;
    // The named reply is what the last iteration expected.
    ASSERT_TRUE(std::regex_match(iterations_.back(), match, ITERATION));
    const std::string pv = match[4];
    EXPECT_EQ(line, "bestmove " + pv.substr(0, 4) + " ponder " + pv.substr(5, 4));
    send("setoption name Ponder value false");
    send("go depth 4");
    line = bestMove();
    EXPECT_EQ(line.find(" ponder "), std::string::npos) << line;
    quit();
}

TEST_F(UciRun, SearchMovesLimitsTheRootToTheListedLegalMoves) {
    start();
    struct Case {
        const char* go;
        std::set<std::string> allowed; // empty: any move
    };
    const Case cases[] = {
        {"go depth 4 searchmoves a2a3 a2a3 e2e5 zz h2h4", {"a2a3", "h2h4"}},
        {"go searchmoves g1f3 depth 3", {"g1f3"}},
        {"go searchmoves b1c3 e2e4 nodes 20000", {"b1c3", "e2e4"}},
        {"go depth 3 searchmoves e1e2 a1a1", {}}, // nothing legal listed: every move
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.go);
        iterations_.clear();
        send("position startpos");
        send(c.go);
        const std::string move = moveOf(bestMove());
        if (!c.allowed.empty()) {
            EXPECT_TRUE(c.allowed.count(move)) << move;
        }
        for (const std::string& line : iterations_) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, ITERATION));
            if (!c.allowed.empty()) {
                EXPECT_TRUE(c.allowed.count(std::string(match[4]).substr(0, 4))) << line;
            }
        }
    }
    quit();
}

TEST_F(UciRun, GoMateStopsAtTheMateOrAtItsDepth) {
    start();
    struct Case {
        const char* position;
        const char* go;
        int lastDepth; // the deepest iteration reported
        const char* score;
    };
    const Case cases[] = {
        {"position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "go mate 3", 1, "mate 1"},
        // Mate in two: found at depth 3 and the search stops there.
        {"position fen k7/8/2K5/8/8/8/8/7R w - - 0 1", "go mate 2", 3, "mate 2"},
        // No mate: the search ends at 2N - 1 plies.
        {"position startpos", "go mate 2", 3, nullptr},
        {"position startpos", "go mate 1", 1, nullptr},
        // Another limit given with it ends the search first.
        {"position startpos", "go mate 10 depth 2", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.position) + " / " + c.go);
        iterations_.clear();
        send(c.position);
        send(c.go);
        EXPECT_NE(moveOf(bestMove()), "");
        ASSERT_FALSE(iterations_.empty());
        std::smatch match;
        ASSERT_TRUE(std::regex_match(iterations_.back(), match, ITERATION));
        EXPECT_EQ(std::stoi(match[1]), c.lastDepth) << iterations_.back();
        if (c.score) {
            EXPECT_EQ(std::string(match[3]), c.score);
        }
    }
    quit();
}

TEST_F(UciRun, MatedRootUnderATimeLimitReportsOnce) {
    start();
    for (const char* go : {"go movetime 100", "go wtime 1000 btime 1000", "go depth 5"}) {
        SCOPED_TRACE(go);
        iterations_.clear();
        send("position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
        send(go);
        EXPECT_EQ(bestMove(), "bestmove 0000");
        ASSERT_EQ(iterations_.size(), 1u);
        EXPECT_EQ(iterations_[0].rfind("info depth 1 seldepth 0 score mate -0 ", 0), 0u);
    }
    quit();
}

TEST_F(UciRun, ProgressLinesAndSeldepthDuringALongSearch) {
    start();
    send("position startpos");
    // Searched until two progress lines have come, however slowly a sanitizer build on a busy
    // machine reaches its polls, then stopped.
    send("go infinite");
    std::vector<std::string> seen;
    for (int line = 0; line < 2; ++line)
        ASSERT_TRUE(engine_->readUntilPrefix("info time ", ANSWER_MS, &seen));
    for (const std::string& line : seen) {
        lines_.push_back(line);
        if (std::regex_match(line, ITERATION)) iterations_.push_back(line);
    }
    send("stop");
    ASSERT_NE(bestMove(), "");
    int progress = 0, lastTime = 0, lastNumber = 0;
    for (const std::string& line : lines_) {
        std::smatch match;
        if (std::regex_match(line, match, PROGRESS)) {
            ++progress;
            const int time = std::stoi(match[1]);
            EXPECT_GE(time, lastTime + 900) << "about once a second";
            lastTime = time;
            EXPECT_LE(std::stoi(match[2]), 1000);
        } else if (std::regex_match(line, match, CURRMOVE)) {
            EXPECT_GE(lastTime, 900) << "root moves only after the first second";
            const int number = std::stoi(match[1]);
            EXPECT_TRUE(number == lastNumber + 1 || number == 1 || lastNumber == 0) << line;
            lastNumber = number;
        }
    }
    EXPECT_GE(progress, 2);
    for (const std::string& line : iterations_) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, ITERATION));
        EXPECT_GE(std::stoi(match[2]), std::stoi(match[1])) << "quiescence reaches past the depth";
    }
    quit();
}

TEST_F(UciRun, InfoStringsForUnplayableMovesAndUnknownCommands) {
    start();
    struct Case {
        const char* line;
        const char* answer;
    };
    const Case cases[] = {
        {"position startpos moves e2e4 e7e5 e1e3 g1f3",
         "info string move e1e3 cannot be played here; the moves after it are skipped"},
        {"position startpos moves e2e4 e2e4", "info string move e2e4 cannot be played here"},
        {"position startpos moves e2e4 e7e5 xyzzy   ",
         "info string move xyzzy cannot be played here"},
        // A FEN Tarvok refuses (castling rights by rook file, four ranks) keeps the old
        // position, and the GUI hears that its own was not set up.
        {"position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1",
         "info string FEN rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1 cannot be set "
         "up: the position stays as it was"},
        {"position fen 4k3/8/8/4K3 w - - 0 1 moves e5e6",
         "info string FEN 4k3/8/8/4K3 w - - 0 1 cannot be set up: the position stays as it was; "
         "the moves after it are skipped"},
        {"frobnicate 3", "info string unknown command: frobnicate 3"},
        {"isready now", "info string unknown command: isready now"},
    };
    for (const Case& c : cases) {
        send(c.line);
        send("isready");
        std::vector<std::string> seen;
        ASSERT_TRUE(engine_->readUntilPrefix("readyok", ANSWER_MS, &seen));
        EXPECT_EQ(seen, (std::vector<std::string>{c.answer, "readyok"})) << c.line;
    }
    // The moves before the unplayable one stand: White is to move after e4 e5; a refused FEN
    // after them leaves that position.
    send("position startpos moves e2e4 e7e5 e1e3 g1f3");
    send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1 moves d2d4");
    send("d");
    std::vector<std::string> board;
    ASSERT_TRUE(engine_->readUntilPrefix("in check ", ANSWER_MS, &board));
    EXPECT_NE(std::find(board.begin(), board.end(),
                        "fen rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2"),
              board.end());
    quit();
}

// What `d` and `eval` print: the board, its FEN, key, side to move and check, and the terms
// of tarvok-tools eval.
TEST_F(UciRun, ConsoleCommandsShowTheBoardAndItsEvaluation) {
    start();
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    send("position fen " + fen);
    send("d");
    std::vector<std::string> board;
    ASSERT_TRUE(engine_->readUntilPrefix("in check ", ANSWER_MS, &board));
    ASSERT_EQ(board.size(), 13u);
    EXPECT_EQ(board[0], "8  r . . . k . . r");
    EXPECT_EQ(board[7], "1  R . . . K . . R");
    EXPECT_EQ(board[8], "   a b c d e f g h");
    EXPECT_EQ(board[9], "fen " + fen);
    std::string key = std::string(TARVOK_BINARY_DIR) + "/tarvok-tools key \"" + fen + "\"";
    std::FILE* tool = ::popen(key.c_str(), "r");
    ASSERT_TRUE(tool);
    char keyText[64] = {};
    ASSERT_TRUE(std::fgets(keyText, sizeof keyText, tool));
    ::pclose(tool);
    EXPECT_EQ(board[10] + "\n", "key " + std::string(keyText));
    EXPECT_EQ(board[11], "side to move white");
    EXPECT_EQ(board[12], "in check no");

    send("eval");
    send("isready");
    std::vector<std::string> eval;
    ASSERT_TRUE(engine_->readUntilPrefix("readyok", ANSWER_MS, &eval));
    eval.pop_back();
    std::string tools = std::string(TARVOK_BINARY_DIR) + "/tarvok-tools eval \"" + fen + "\"";
    tool = ::popen(tools.c_str(), "r");
    ASSERT_TRUE(tool);
    std::vector<std::string> expected;
    char line[256];
    while (std::fgets(line, sizeof line, tool))
        expected.push_back(std::string(line, std::strcspn(line, "\n")));
    ::pclose(tool);
    EXPECT_EQ(eval, expected);

    // In check, Black to move.
    send("position fen 4k3/8/8/8/8/8/8/4K2R b - - 0 1 moves e8d7 h1h7");
    send("d");
    board.clear();
    ASSERT_TRUE(engine_->readUntilPrefix("in check ", ANSWER_MS, &board));
    EXPECT_EQ(board.end()[-4], "fen 8/3k3R/8/8/8/8/8/4K3 b - - 2 2");
    EXPECT_EQ(board.end()[-2], "side to move black");
    EXPECT_EQ(board.end()[-1], "in check yes");
    quit();
}

// MultiPV as an analysis GUI asks for it: every iteration's lines numbered from 1, best first,
// with distinct first moves; as many lines as the root (or searchmoves) has moves; go infinite
// and go ponder report lines too, and the move line names line 1's move.
TEST_F(UciRun, MultiPvReportsTheLinesOfEveryIteration) {
    const std::regex LINE(R"(info depth (\d+) seldepth \d+ multipv (\d+) score (cp|mate) (-?\d+) )"
                          R"(time \d+ nodes \d+ nps -?\d+ pv ([a-h][1-8][a-h][1-8][nbrq]?) .*)");
    // Mates above every centipawn score, the nearest first.
    const auto scoreOf = [](const std::smatch& m) {
        const int value = std::stoi(m[4]);
        return m[3] == "cp" ? value : value > 0 ? 100000 - value : -100000 - value;
    };
    // The lines up to the move line: {depth, line, score, first move} each.
    struct Line {
        int depth, number, score;
        std::string move;
    };
    const auto readLines = [&](std::string& bestmove) {
        std::vector<std::string> seen;
        bestmove = engine_->readUntilPrefix("bestmove ", ANSWER_MS, &seen).value_or("");
        std::vector<Line> lines;
        for (const std::string& l : seen) {
            std::smatch m;
            EXPECT_FALSE(std::regex_match(l, ITERATION)) << "a line without its number: " << l;
            if (std::regex_match(l, m, LINE))
                lines.push_back(Line{std::stoi(m[1]), std::stoi(m[2]), scoreOf(m), m[5]});
        }
        return lines;
    };
    const auto checkIterations = [&](const std::vector<Line>& lines, int perDepth) {
        ASSERT_FALSE(lines.empty());
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i];
            EXPECT_EQ(line.number, int(i % size_t(perDepth)) + 1) << line.depth;
            if (line.number > 1) {
                EXPECT_EQ(line.depth, lines[i - 1].depth);
                EXPECT_LE(line.score, lines[i - 1].score) << line.depth;
                for (size_t j = i - size_t(line.number) + 1; j < i; ++j)
                    EXPECT_NE(lines[j].move, line.move) << line.depth;
            }
        }
    };
    start();
    send("setoption name MultiPV value 0");
    EXPECT_EQ(engine_->readLine(ANSWER_MS).value_or(""),
              "info string MultiPV 0 is outside 1..256: nothing changed");
    send("setoption name MultiPV value 3");
    send("position startpos moves e2e4 e7e5");
    send("go depth 6");
    std::string bestmove;
    std::vector<Line> lines = readLines(bestmove);
    checkIterations(lines, 3);
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(moveOf(bestmove), lines[15].move);

    // searchmoves with fewer moves than lines: one line each.
    send("position startpos");
    send("go depth 4 searchmoves a2a3 h2h4");
    lines = readLines(bestmove);
    checkIterations(lines, 2);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(std::set<std::string>({lines[6].move, lines[7].move}),
              std::set<std::string>({"a2a3", "h2h4"}));

    // One legal move: one line, as many lines as moves.
    send("position fen 7k/8/5Q1K/8/8/8/8/8 b - - 0 1");
    send("go depth 3");
    lines = readLines(bestmove);
    EXPECT_EQ(moveOf(bestmove), "h8g8");
    ASSERT_EQ(lines.size(), 3u);
    for (const Line& line : lines) EXPECT_EQ(line.number, 1);

    // Analysis and pondering show the lines until the GUI stops them.
    for (const char* go : {"go infinite", "go ponder wtime 60000 btime 60000"}) {
        SCOPED_TRACE(go);
        send("position startpos moves d2d4");
        send(go);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        send("stop");
        lines = readLines(bestmove);
        checkIterations(lines, 3);
        EXPECT_EQ(moveOf(bestmove), lines[(lines.size() - 1) / 3 * 3].move);
    }
    quit();
}
} // namespace
