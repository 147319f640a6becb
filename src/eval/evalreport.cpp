/*
 * Turns one traced evaluation into text, score first.
 */
#include "eval/evalreport.h"

#include <cstdio>

#include "eval/evaluate.h"

namespace {
constexpr const char* TERM_NAMES[TERM_COUNT] = {
    "material", "placement",  "mobility", "safemobility",
    "tropism",  "kingsafety", "patterns", "pawns",
};
} // namespace

std::string evalReport(const BoardState& board) {
    EvalTrace trace;
    // Lazy 0 disables the material-only exit, so only a draw skips the terms.
    const int score = evaluateTraced(board, -INFINITE_SCORE, INFINITE_SCORE, 0, trace);
    char line[64];
    std::snprintf(line, sizeof line, "score %d\n", score);
    std::string text = line;
    if (trace.draw) return text + "draw\n";
    for (int t = 0; t < TERM_COUNT; ++t) {
        // Raw shares: the score counts safemobility twice and is seen from the side to move.
        std::snprintf(line, sizeof line, "%s %d %d\n", TERM_NAMES[t], trace.terms[t][WHITE],
                      trace.terms[t][BLACK]);
        text += line;
    }
    return text;
}
