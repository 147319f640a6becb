// tarvok-tools bench [DEPTH]: the bench of the engine core (tools/bench.h), with its
// per-position node counts and totals.
#include <cstdlib>

#include "commands.h"
#include "tools/bench.h"

int benchCommand(int argc, char** argv) {
    if (argc > 1) return usage();
    int depth = BENCH_DEFAULT_DEPTH;
    if (argc == 1) {
        depth = std::atoi(argv[0]);
        if (!isBenchDepth(depth)) return usage();
    }
    return runBench(depth, stdout).ok ? 0 : 1;
}
