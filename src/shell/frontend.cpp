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

namespace {
// Scores this far from the mate score are reported as a mate in moves.
constexpr int REPORT_MATE_SCORE = 31800;

int reportScore(const SearchPv& pv) {
    return pv.scores[0];
}

// Appends to a bounded buffer; the text is cut, never overrun.
struct TextWriter {
    char* out;
    size_t size;
    size_t used = 0;

    __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
        if (used + 1 >= size) return;
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(out + used, size - used, format, args);
        va_end(args);
        if (written > 0) used = std::min(size - 1, used + size_t(written));
    }
};

void coordinateVariation(TextWriter& text, const SearchPv& pv) {
    for (uint32_t i = 0; i < pv.count && i < uint32_t(MAX_PLY); ++i) {
        char move[6];
        moveToCoordinate(pv.moves[i], move);
        text.add("%s ", move);
    }
}

bool hasLegalMove(BoardState& board) {
    MoveEntry list[MAX_MOVES];
    int count = generateMoves(board, list);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) {
        found = makeMove(board, list[i].move) != 0;
        unmakeMove(board, list[i].move);
    }
    return found;
}
} // namespace

void formatUciReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                     double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    int score = reportScore(pv);
    int milliseconds = int(elapsedMicros * 0.001);
    // The line carries the low 32 bits of the speed; no time measured means no speed.
    int64_t speed = elapsedMicros > 0 ? int64_t(double(nodes) * 1000000.0 / elapsedMicros) : 0;
    int nps = int32_t(uint32_t(uint64_t(speed)));
    if (score >= REPORT_MATE_SCORE)
        text.add("info depth %d score mate %d", depth, movesToMate(score));
    else if (score <= -REPORT_MATE_SCORE)
        text.add("info depth %d score mate -%d", depth, movesToMate(score));
    else
        text.add("info depth %d score cp %d", depth, score);
    text.add(" time %d nodes %" PRId64 " nps %d pv ", milliseconds, int64_t(nodes), nps);
    coordinateVariation(text, pv);
}

void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    text.add("%d %d %d %" PRId64 " ", depth, reportScore(pv), int(elapsedMicros * 0.0001),
             int64_t(nodes));
    coordinateVariation(text, pv);
}

void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    int score = reportScore(pv);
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
    bool moved = searchMove != NO_MOVE;
    if (shell_.protocol == ProtocolXboard && moved) shell_.xboard.countControlMove();
    if (consoleReport || shell_.protocol == ProtocolNone) return;
    if (!moved) {
        reportNoMove();
        return;
    }
    char move[6];
    moveToCoordinate(bestMove, move);
    sendCommand("%s %s", shell_.protocol == ProtocolUci ? "bestmove" : "move", move);
}

void ChessBoardUCI::reportNoMove() {
    if (shell_.protocol == ProtocolUci) {
        sendCommand("bestmove 0000"); // the null move: the GUI's signal for "no move"
        return;
    }
    if (hasLegalMove(board)) return; // nothing to claim: the search simply found no move
    if (isInCheck(board))
        sendCommand(board.sideToMove == WHITE ? "0-1 {Black mates}" : "1-0 {White mates}");
    else
        sendCommand("1/2-1/2 {Stalemate}");
}

void ChessBoardUCI::onSearchInfo(int depth, const SearchPv& pv, uint64_t nodes,
                                 double elapsedMicros) {
    char line[4096];
    if (consoleReport) {
        formatConsoleReport(line, sizeof line, depth, pv, nodes, elapsedMicros);
        std::fputs(line, stdout);
    } else if (shell_.protocol == ProtocolUci) {
        formatUciReport(line, sizeof line, depth, pv, nodes, elapsedMicros);
        sendCommand("%s", line);
    } else if (shell_.protocol == ProtocolXboard) {
        formatXboardReport(line, sizeof line, depth, pv, nodes, elapsedMicros);
        sendCommand("%s", line);
    }
}

void ChessBoardUCI::processInput() {
    if (!shell_.readAndDispatch()) shell_.endOfInput();
}

bool ChessBoardUCI::inputAvailable() {
    return shell_.inputAvailable();
}
