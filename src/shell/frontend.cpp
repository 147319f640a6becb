#include "shell/frontend.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/output.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "shell/commandloop.h"
#include "shell/reporttext.h"

void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    int score = pv.scores[0];
    int ms = int(elapsedMicros * 0.001);
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%03d", ms / 60000, (ms % 60000) / 1000,
                  ms % 1000);
    // Thousands of nodes per second; nothing measured yet gives 0.
    float speed = elapsedMicros > 0 ? float(double(nodes) * 1000.0 / elapsedMicros) : 0.0f;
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

// ---- Hooks ---------------------------------------------------------------------------------

void ChessBoardUCI::onBestMove() {
    if (ProtocolSession* session = shell_.session()) session->reportBestMove(*this, !consoleReport);
}

void ChessBoardUCI::onSearchInfo(int depth, const SearchPv& searched, uint64_t nodes,
                                 double elapsedMicros) {
    onSearchLine(depth, 0, searched, nodes, elapsedMicros);
}

void ChessBoardUCI::onSearchLine(int depth, int lineNumber, const SearchPv& searched,
                                 uint64_t nodes, double elapsedMicros) {
    // The search's variation can end in a move left over from a longer line of an earlier
    // iteration, which is no move of the position the line reaches there, or run on past a
    // position the rules have drawn; a GUI checks every move shown, so the line is shown only
    // as far as it can be played. The search keeps its own copy as it is.
    SearchPv pv = searched;
    pv.count = playableLineLength(board, game, pv.moves, pv.count);
    if (consoleReport) {
        char line[4096];
        formatConsoleReport(line, sizeof line, depth, pv, nodes, elapsedMicros);
        std::fputs(line, stdout);
    } else if (ProtocolSession* session = shell_.session()) {
        session->reportSearch(depth, lineNumber, pv, nodes, elapsedMicros);
    }
}

void ChessBoardUCI::processInput() {
    if (!shell_.readAndDispatch()) shell_.endOfInput();
}

bool ChessBoardUCI::inputAvailable() {
    return shell_.inputAvailable();
}

void ChessBoardUCI::onSearchProgress(uint64_t nodes, double elapsedMicros) {
    if (ProtocolSession* session = shell_.session(); session && !consoleReport)
        session->reportProgress(*this, nodes, elapsedMicros);
}

void ChessBoardUCI::onRootMove(Move move, int number) {
    if (ProtocolSession* session = shell_.session(); session && !consoleReport)
        session->reportRootMove(move, number);
}

bool ChessBoardUCI::waitForCommand() {
    // No input to wait for (a command-line tool): nothing can release the move but this.
    if (!shell_.inputLine) return false;
    processInput();
    return true;
}
