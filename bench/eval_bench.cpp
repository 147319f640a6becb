// Evaluations per second over a fixed set of openings, middle games and endings: the full
// pass (lazy exit off), as the quiescence search pays for it at every node where the material
// balance lies near the window.
//
//   build/bench/eval_bench [SECONDS]     (default 2)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/silentengine.h"
#include "eval/evaluate.h"

namespace {

constexpr const char* POSITIONS[] = {
    // openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R b KQkq - 2 5",
    // middle games
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 9",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "2rq1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB1QBPPP/2R2RK1 w - - 0 12",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    // endings
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "8/5pk1/6p1/8/3R4/6P1/5PKP/3r4 w - - 0 40",
    "8/8/4k3/3n4/8/2B2K2/5P2/8 b - - 0 50",
    "6k1/5ppp/8/8/8/8/1Q3PPP/6K1 w - - 0 30",
};
constexpr int POSITION_COUNT = int(sizeof POSITIONS / sizeof POSITIONS[0]);

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    std::vector<std::unique_ptr<SilentEngine>> engines;
    for (const char* fen : POSITIONS) {
        engines.push_back(makeSilentEngine());
        if (!engines.back()->setupFromFen(fen)) {
            std::fprintf(stderr, "invalid FEN: %s\n", fen);
            return 2;
        }
    }

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    uint64_t evaluations = 0;
    long long checksum = 0; // keeps the compiler from dropping the calls
    double elapsed = 0;
    do {
        for (int round = 0; round < 1000; ++round)
            for (int i = 0; i < POSITION_COUNT; ++i)
                checksum += evaluate(engines[i]->board, -INFINITE_SCORE, INFINITE_SCORE, 0);
        evaluations += 1000ull * POSITION_COUNT;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);

    std::printf("positions %d\n", POSITION_COUNT);
    std::printf("evaluations %llu in %.3f s\n", (unsigned long long)evaluations, elapsed);
    std::printf("evaluations per second %.0f\n", double(evaluations) / elapsed);
    std::printf("nanoseconds per evaluation %.1f\n", elapsed * 1e9 / double(evaluations));
    std::printf("checksum %lld\n", checksum);
    return 0;
}
