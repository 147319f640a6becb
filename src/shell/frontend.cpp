/*
 * Prints a search's iteration reports as text lines on standard output. reportToConsole gives the
 * engine a reporter, which has formatConsoleReport write each such report into a local buffer and
 * then prints it.
 */
#include "shell/frontend.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/chessboard.h"
#include "engine/output.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "shell/reporttext.h"

void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    int score = pv.scores[0];
    int ms = int(elapsedMicros * 0.001);
    char clock[32];
    // Minutes, seconds and milliseconds: 83456 ms gives 01:23:456.
    std::snprintf(clock, sizeof clock, "%02d:%02d:%03d", ms / 60000, (ms % 60000) / 1000,
                  ms % 1000);
    // Thousands of nodes per second; nothing measured yet gives 0.
    float speed = elapsedMicros > 0 ? float(double(nodes) * 1000.0 / elapsedMicros) : 0.0f;
    // Mate scores are tested first, as the branches below would print them as plain hundredths.
    // There 35 becomes +0.35 and -35 becomes -0.35, the minus coming from the number itself.
    if (score >= REPORT_MATE_SCORE)
        text.add("%2d +M%d ", depth, movesToMate(score));
    else if (score <= -REPORT_MATE_SCORE)
        text.add("%2d -M%d ", depth, movesToMate(score));
    else if (score >= 0)
        text.add("%2d +%.2f ", depth, double(float(score) * 0.01f));
    else
        text.add("%2d %.2f ", depth, double(float(score) * 0.01f));
    text.add("%s %8" PRId64 " %.2f ", clock, int64_t(nodes), double(speed));
    for (uint32_t i = 0; i < pv.count && i < uint32_t(MAX_PLY); ++i) {
        char move[32];
        moveToText(pv.moves[i], move);
        text.add("%s ", move);
    }
    text.add("\n");
}

void reportToConsole(ChessBoard& engine) {
    // The reporter captures nothing, so it stays valid after this function returns.
    engine.setReporter([](const SearchReport& report) {
        if (report.kind != SearchReport::Kind::Iteration) return;
        char line[4096];
        formatConsoleReport(line, sizeof line, report.depth, report.pv, report.nodes,
                            report.elapsedMicros);
        std::fputs(line, stdout);
    });
}
