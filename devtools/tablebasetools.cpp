// tarvok-tools syzygy: what the endgame tables say of positions, one FEN a line on standard
// input, for comparing the prober with another one (bench/syzygy_compare.py).
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "engine/silentengine.h"
#include "search/tablebase.h"

namespace {
// "wdl W dtz D root S": the position's result (-2..2) and distance to zeroing, and the score
// the root ranking reports at the position's fifty-move counter with the rule in force.
void describePosition(SilentEngine& engine) {
    TablebaseProbe probe;
    if (!probePosition(engine.board, probe)) {
        std::puts("none");
        return;
    }
    Move legal[MAX_MOVES];
    for (uint32_t i = 0; i < engine.rootMoveCount; ++i) legal[i] = engine.rootMoves[i].move;
    TablebaseRoot ranked;
    const bool inTables =
        rankRootMoves(engine.board, legal, engine.rootMoveCount, false, true, ranked);
    std::printf("wdl %d dtz %d root %s\n", probe.wdl, probe.dtz,
                inTables ? std::to_string(ranked.score).c_str() : "none");
}
} // namespace

int syzygyCommand(int argc, char** argv) {
    if (argc != 1) return usage();
    const TablebaseLoad load = loadTablebases(argv[0]);
    std::fprintf(stderr, "%s\n", describeTablebaseLoad(load, argv[0]).c_str());
    if (load.status != TablebaseLoad::Loaded) return 1;
    auto engine = makeSilentEngine();
    char line[512];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        if (!engine->setupFromFen(line)) {
            std::puts("illegal");
        } else {
            engine->generateRootMoves();
            describePosition(*engine);
        }
        std::fflush(stdout);
    }
    return 0;
}
