/*
 * Measures the engine by searching a built-in list of FEN positions one after another and adding
 * up nodes and search time. runBench creates a private silent engine, gives it one hash table for
 * the whole run, and takes each position through new game, setup, limits and search in that order.
 * runEngineBench wraps it and repeats the final figures in a shorter form. Results go to the
 * caller's stream and failures to stderr, so the two can be separated.
 */
#include "tools/bench.h"

#include <chrono>
#include <cinttypes>
#include <memory>

#include "engine/silentengine.h"

namespace {

// Openings, middlegames with tactics, and endings of every kind.
constexpr const char* benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 4 5",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/2pP4/P1P2N2/2P2PPP/R1BQKB1R w KQ - 0 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "rnbqkb1r/p3pppp/1p6/2ppP3/3N4/2P5/PPP1QPPP/R1B1KB1R w KQkq - 0 1",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pppR1pp1/4p3/4P1P1/5P2/1P4K1/P1r5/8 w - - 0 1",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 0 1",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 0 1",
    "r4k2/pb2bp1r/1p1qp2p/3pNp2/3P1P2/2N3P1/PPP1Q2P/2KRR3 w - - 0 1",
    "r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/8/8/6P1/5PK1/8 w - - 0 1",
    "8/8/4k3/8/2R5/4K3/8/3r4 w - - 0 1",
    "8/8/8/3k4/8/8/3KP3/8 w - - 0 1",
    "8/6pk/7p/8/8/1Q6/6PK/3q4 w - - 0 1",
    "4k3/8/8/8/8/8/8/4KBN1 w - - 0 1",
    "8/8/3bk3/8/8/3BK3/8/8 w - - 0 1",
    "2r3k1/5ppp/8/8/8/8/5PPP/2R3K1 w - - 0 1",
    "8/p4pk1/1p4p1/8/8/1P4P1/P4PK1/8 w - - 0 1",
    "8/8/1p1k4/1P6/2K5/8/8/8 w - - 0 1",
    "5k2/8/8/8/8/8/3Q4/4K3 w - - 0 1",
};

} // namespace

// Both ends are allowed, 1 and MAX_PLY. runBench hands its depth to the search limits without
// testing it, so this test belongs before that call.
bool isBenchDepth(int depth) {
    return depth >= 1 && depth <= MAX_PLY;
}

// `ok` turns true only after the last position, so an early return can carry nodes and seconds
// from the positions already searched; check it before using the totals.
BenchTotals runBench(int depth, std::FILE* out, const TablebaseUse& tables) {
    BenchTotals totals;
    std::unique_ptr<SilentEngine> tool = makeSilentEngine();
    SilentEngine& engine = *tool;
    if (!engine.hashTable.init(BENCH_TABLE_MB)) {
        std::fputs("no memory for the transposition table\n", stderr);
        return totals;
    }
    engine.useBook(false);
    engine.settings.tablebases = tables;

    int index = 0;
    for (const char* fen : benchPositions) {
        ++index;
        engine.newGame();
        if (!engine.setupFromFen(fen)) {
            std::fprintf(stderr, "bench position %d rejected: %s\n", index, fen);
            return totals;
        }
        // A copy, taken afresh for each position, so the depth set here does not alter the
        // engine's own limits.
        SearchLimits limits = engine.limits;
        limits.set(LimitDepth, depth);
        limits.throughMates = true;
        // A steady clock never jumps when the system time is adjusted, so the difference cannot go
        // negative.
        const auto started = std::chrono::steady_clock::now();
        engine.go(limits);
        totals.seconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The sum relies on go having finished the search and on nodeCount covering that one
        // search alone.
        totals.nodes += engine.searcher.nodeCount;
        std::fprintf(out, "%2d nodes %10" PRIu64 "  %s\n", index, engine.searcher.nodeCount, fen);
    }

    std::fprintf(out, "Total nodes: %" PRIu64 "\n", totals.nodes);
    std::fprintf(out, "Time (ms): %.0f\n", totals.seconds * 1000);
    std::fprintf(out, "Nodes/second: %.0f\n",
                 totals.seconds > 0 ? double(totals.nodes) / totals.seconds : 0.0);
    totals.ok = true;
    return totals;
}

// The speed here is cut to a whole number, while runBench rounds its own: 1000 nodes in 0.6 s
// print as 1667 there and 1666 here.
bool runEngineBench(int depth, std::FILE* out) {
    const BenchTotals totals = runBench(depth, out);
    if (!totals.ok) return false;
    std::fprintf(out, "%" PRIu64 " nodes\n%" PRIu64 " nps\n", totals.nodes,
                 totals.nodesPerSecond());
    std::fflush(out);
    return true;
}
