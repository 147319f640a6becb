// The bench: a fixed set of positions, each searched to a fixed depth in a new game with a
// 16 MB table and no book. Its total node count is the engine's signature: it changes exactly
// when the search's behaviour changes. The time and speed vary with the machine.
#pragma once

#include <cstdint>
#include <cstdio>

#include "search/tablebase.h"

constexpr int BENCH_DEFAULT_DEPTH = 8;
constexpr uint32_t BENCH_TABLE_MB = 16;

struct BenchTotals {
    uint64_t nodes = 0;
    double seconds = 0; // searching only, not setting up the games
    bool ok = false;    // false when the table could not be had or a position was rejected

    uint64_t nodesPerSecond() const { return seconds > 0 ? uint64_t(double(nodes) / seconds) : 0; }
};

// Whether DEPTH is a depth the bench can search to.
bool isBenchDepth(int depth);

// Searches every bench position on an engine of its own and writes one line per position and
// the totals to `out`; problems go to stderr. With tables, the searches probe them.
BenchTotals runBench(int depth, std::FILE* out, const TablebaseUse& tables = TablebaseUse{});

// The bench as the engine itself runs it (`tarvok bench`, the UCI command bench): runBench's
// lines, then the node count and the speed alone on the last two lines, as "N nodes" and
// "N nps", the form that testing frameworks read from an engine's bench. False as runBench.
bool runEngineBench(int depth, std::FILE* out);
