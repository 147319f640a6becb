// The program entry: a developer tool chosen on the command line, or engine mode, where a GUI
// talks to Tarvok over standard input and output.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "engine/silentengine.h"
#include "shell/commandloop.h"
#include "shell/console.h"
#include "shell/devmodes.h"
#include "tools/bench.h"
#include "tools/perft.h"
#include "tools/testsuite.h"

namespace {
using CountTool = int (*)(ChessBoard& engine, int depth, const char* fen);

// "-perft N" or "-perft N -fen FEN" (and the same for -divide), with "-chess960" after N for a
// Chess960 FEN. Any other shape is no tool run: the answer is then false and engine mode starts.
bool runCountTool(int argc, char** argv, CountTool tool, int& status) {
    const char* fen = nullptr;
    const bool chess960 = argc >= 4 && std::strcmp(argv[3], "-chess960") == 0;
    const int rest = chess960 ? 4 : 3;
    if (argc == rest + 2 && std::strcmp(argv[rest], "-fen") == 0)
        fen = argv[rest + 1];
    else if (argc != rest)
        return false;
    Shell shell;
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    startToolEngine(*engine, shell.configuredSettings());
    engine->setChess960(chess960);
    status = tool(*engine, std::atoi(argv[2]), fen);
    return true;
}

// "bench" or "bench DEPTH": the bench with the closing lines testing frameworks read.
int runBenchTool(int argc, char** argv) {
    int depth = BENCH_DEFAULT_DEPTH;
    if (argc == 3) depth = std::atoi(argv[2]);
    if (argc > 3 || !isBenchDepth(depth)) {
        std::fprintf(stderr, "usage: %s bench [DEPTH]   (DEPTH 1..%d, default %d)\n", argv[0],
                     MAX_PLY, BENCH_DEFAULT_DEPTH);
        return 2;
    }
    return runEngineBench(depth, stdout) ? 0 : 1;
}
} // namespace

int main(int argc, char** argv) {
    writeOutputAsGiven();
    int status = 0;
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) return runBenchTool(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "-testsuite") == 0 && argc >= 3) {
        Shell shell;
        // Without a seconds value the search time is the one a bad value gets; "-chess960"
        // last reads the positions as Chess960.
        const bool chess960 = argc >= 5 && std::strcmp(argv[argc - 1], "-chess960") == 0;
        return testSuiteTool(shell, argv[2], argc >= 4 ? std::atoi(argv[3]) : -1, chess960);
    }
    if (argc >= 2 && std::strcmp(argv[1], "-perft") == 0 &&
        runCountTool(argc, argv, perftTool, status))
        return status;
    if (argc >= 2 && std::strcmp(argv[1], "-divide") == 0 &&
        runCountTool(argc, argv, divideTool, status))
        return status;
#ifndef __EMSCRIPTEN__ // in a browser the input is the page's, never a person's terminal
    // A person who starts the engine by hand sees a banner and then silence, and the first line
    // decides the protocol (anything but uci or xboard ends the program): the hint says what
    // to type. It goes to stderr so that the protocol output stays the same, and a GUI (whose
    // pipe is no terminal) never sees it.
    if (isatty(STDIN_FILENO))
        std::fputs("Tarvok is a chess engine for GUIs (README.md). To try it here, type uci,\n"
                   "then go (it answers with bestmove), then quit.\n",
                   stderr);
#endif
    Shell shell;
    return shell.runEngineMode();
}
