// How quickly Tarvok answers while it thinks: the time from writing isready (UCI) or ping
// (xboard) to its answer, and from stop to bestmove, measured on the real program behind pipes
// during searches of several positions. Goal: well under 50 ms each.
//
//   build/bench/shell_latency [ENGINE] [SAMPLES] [THREADS]
//       (ENGINE defaults to build/tarvok, SAMPLES to 50 of each, THREADS to 1)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/enginepipe.h"

namespace {
const char* positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1 w - - 0 12",
    "2r2rk1/pp1bqpp1/2n1p2p/3pP3/3P4/P1PB1N2/5PPP/R2QR1K1 w - - 1 17",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
};

struct Samples {
    std::vector<double> values;
    void print(const char* name) {
        if (values.empty()) {
            std::printf("%-22s no samples\n", name);
            return;
        }
        std::sort(values.begin(), values.end());
        std::printf("%-22s n=%3zu  min %6.2f  median %6.2f  p95 %6.2f  max %6.2f ms\n", name,
                    values.size(), values.front(), values[values.size() / 2],
                    values[values.size() * 95 / 100], values.back());
    }
};

// Sends `line` and waits for the answer line; the time in milliseconds, or -1.
double answerTime(EnginePipe& engine, const std::string& line, const std::string& answer) {
    auto start = std::chrono::steady_clock::now();
    engine.send(line);
    if (!engine.readUntil([&](const std::string& l) { return l.rfind(answer, 0) == 0; }, 5000))
        return -1;
    return millisecondsSince(start);
}
} // namespace

int main(int argc, char** argv) {
    std::string program = argc > 1 ? argv[1] : "build/tarvok";
    const int samples = argc > 2 ? std::atoi(argv[2]) : 50;
    const int threads = argc > 3 ? std::atoi(argv[3]) : 1;
    Samples ready, stop, pong;
    EnginePipe uci;
    if (!uci.start({program})) return 1;
    uci.send("uci");
    uci.readUntilPrefix("uciok", 5000);
    uci.send("setoption name Threads value " + std::to_string(threads));
    // One isready and one stop in each search, a little into it, from several positions.
    for (int i = 0; i < samples; ++i) {
        uci.send(std::string("position fen ") + positions[i % 4]);
        uci.send("go infinite");
        uci.readUntilPrefix("info depth 3", 5000);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        double ms = answerTime(uci, "isready", "readyok");
        if (ms >= 0) ready.values.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ms = answerTime(uci, "stop", "bestmove");
        if (ms >= 0) stop.values.push_back(ms);
    }
    uci.send("quit");
    uci.waitExit(5000);

    EnginePipe xboard;
    if (!xboard.start({program})) return 1;
    xboard.send("xboard");
    xboard.readUntilPrefix("feature", 5000);
    xboard.send("cores " + std::to_string(threads));
    for (int i = 0; i < samples; ++i) {
        xboard.send("new");
        xboard.send(std::string("setboard ") + positions[i % 4]);
        xboard.send("st 60");
        xboard.send("go");
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const double ms =
            answerTime(xboard, "ping " + std::to_string(i), "pong " + std::to_string(i));
        if (ms >= 0) pong.values.push_back(ms);
        xboard.send("?");
        xboard.readUntilPrefix("move ", 5000);
    }
    xboard.send("quit");
    xboard.waitExit(5000);

    std::printf("%s, Threads %d\n", program.c_str(), threads);
    ready.print("isready while thinking");
    pong.print("ping while thinking");
    stop.print("stop to bestmove");
    return 0;
}
