// tarvok-tools bench [DEPTH] [--syzygy PATH]: the bench of the engine core (tools/bench.h), with
// its per-position node counts and totals.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "search/tablebase.h"
#include "tools/bench.h"

int benchCommand(int argc, char** argv) {
    // bench [DEPTH] [--syzygy PATH]: with the endgame tables of PATH, as a search with
    // SyzygyPath set plays (their default depth, rule and piece limit).
    TablebaseUse tables;
    if (argc >= 2 && std::strcmp(argv[argc - 2], "--syzygy") == 0) {
        const TablebaseLoad load = loadTablebases(argv[argc - 1]);
        std::fprintf(stderr, "%s\n", describeTablebaseLoad(load, argv[argc - 1]).c_str());
        if (load.status != TablebaseLoad::Loaded) return 1;
        tables.pieces = load.largest;
        argc -= 2;
    }
    if (argc > 1) return usage();
    int depth = BENCH_DEFAULT_DEPTH;
    if (argc == 1) {
        depth = std::atoi(argv[0]);
        if (!isBenchDepth(depth)) return usage();
    }
    return runBench(depth, stdout, tables).ok ? 0 : 1;
}
