// The UCI protocol: the handshake, positions from the GUI, the parameters of go, and the
// commands that reach the engine while it thinks.
#include "shell/ucisession.h"

#include <cstdio>
#include <cstring>

#include <cinttypes>

#include "engine/chessboard.h"
#include "engine/output.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "shell/reporttext.h"

namespace {
constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// A move word is never longer than five characters; keeping a few more is enough for the
// move reader to see that a longer word is no move.
constexpr size_t MOVE_WORD_MAX = 8;

// The 32-bit microsecond budget holds a little over 71 minutes; longer fixed times are held
// at its top instead of wrapping around into a tiny budget.
int32_t microsecondsOf(int64_t milliseconds) {
    int64_t micros = clampNumber(milliseconds, 0, INT64_MAX / 1000) * 1000;
    return int32_t(uint32_t(clampNumber(micros, 0, UINT32_MAX)));
}

enum GoWord {
    GoDepth,
    GoNodes,
    GoMoveTime,
    GoMovesToGo,
    GoWhiteTime,
    GoBlackTime,
    GoWhiteInc,
    GoBlackInc
};

struct GoParameter {
    const char* word;
    GoWord kind;
};

// Tested as prefixes in this order, after "infinite".
constexpr GoParameter goParameters[] = {
    {"depth", GoDepth},         {"nodes", GoNodes},     {"movetime", GoMoveTime},
    {"movestogo", GoMovesToGo}, {"wtime", GoWhiteTime}, {"btime", GoBlackTime},
    {"winc", GoWhiteInc},       {"binc", GoBlackInc},
};

void applyGoParameter(ChessBoard& engine, GoWord kind, int64_t value) {
    // A clock the GUI reports as below zero has simply run out.
    float clock = float(clampNumber(value, 0, UINT32_MAX));
    int32_t increment = int32_t(clampNumber(value, INT32_MIN, INT32_MAX));
    switch (kind) {
    case GoDepth:
        engine.setSearchLimit(LimitDepth, int32_t(clampNumber(value, 0, MAX_PLY)));
        break;
    case GoNodes:
        engine.setSearchLimit(LimitNodes, int32_t(clampNumber(value, 0, INT32_MAX)));
        break;
    case GoMoveTime:
        engine.setSearchLimit(LimitMoveTime, microsecondsOf(value));
        break;
    case GoMovesToGo:
        engine.limits.movesToGo = uint32_t(clampNumber(value, 0, UINT32_MAX));
        engine.setSearchLimit(LimitClock, 0);
        break;
    case GoWhiteTime:
        engine.limits.remainingTime[WHITE] = clock;
        engine.setSearchLimit(LimitClock, 0);
        break;
    case GoBlackTime:
        engine.limits.remainingTime[BLACK] = clock;
        engine.setSearchLimit(LimitClock, 0);
        break;
    case GoWhiteInc:
        engine.limits.increment[WHITE] = increment;
        break;
    case GoBlackInc:
        engine.limits.increment[BLACK] = increment;
        break;
    }
}

// Plays the blank-separated move words one after the other; a word the position does not
// allow is passed over and the next one is still tried.
void playMoveWords(ChessBoard& engine, const char* words) {
    const char* word = words;
    while (*word) {
        while (*word == ' ') ++word;
        size_t length = std::strcspn(word, " ");
        if (length == 0) break;
        char move[MOVE_WORD_MAX];
        std::snprintf(move, sizeof move, "%.*s",
                      int(length < MOVE_WORD_MAX ? length : MOVE_WORD_MAX - 1), word);
        engine.playCoordinateMove(move);
        word += length;
    }
}
} // namespace

bool UciSession::handleCommand(const char* line) {
    // Commands that change the game or start a search wait while the engine thinks; the
    // questions and the stop are answered at once.
    using Rule = CommandRule<UciSession>;
    static constexpr Rule rules[] = {
        {"uci", CommandMatch::Exact, true, false, &UciSession::handshake},
        {"isready", CommandMatch::Exact, false, false, &UciSession::ready},
        {"ucinewgame", CommandMatch::Exact, true, true, &UciSession::newGame},
        {"stop", CommandMatch::Exact, false, false, &UciSession::stopSearch},
        {"perft", CommandMatch::Prefix, true, true, &UciSession::perftCommand},
        {"divide", CommandMatch::Prefix, true, true, &UciSession::divideCommand},
        {"go", CommandMatch::WordOrArguments, true, true, &UciSession::go},
        {"debug ", CommandMatch::Prefix, false, false, nullptr},
        {"position ", CommandMatch::Prefix, true, true, &UciSession::position},
    };
    if (isCommand(line, "quit")) {
        stopSearch(line);
        return false;
    }
    runCommand(*this, rules, line);
    return true;
}

void UciSession::handshake(const char*) {
    sendCommand("id name Tarvok %s", TARVOK_VERSION);
    sendCommand("id author Quelbrin");
    shell_.createEngine(true);
    sendCommand("uciok");
}

void UciSession::ready(const char*) {
    sendCommand("readyok");
}

void UciSession::newGame(const char*) {
    shell_.engine->newGame();
}

void UciSession::position(const char* line) {
    ChessBoard& engine = *shell_.engine;
    const char* text = afterFirstBlank(line);
    const char* moves = nullptr;
    if (startsWith(text, "fen ")) {
        const char* fen = text + 4;
        const char* movesWord = std::strstr(fen, "moves ");
        size_t length = movesWord ? size_t(movesWord - fen) : std::strlen(fen);
        char fenText[INPUT_LINE_SIZE];
        std::snprintf(fenText, sizeof fenText, "%.*s", int(length), fen);
        if (!engine.setupFromFen(fenText)) return;
        if (movesWord) moves = movesWord + 6;
    } else if (isCommand(text, "startpos") || startsWith(text, "startpos ")) {
        engine.setupFromFen(START_POSITION);
        const char* movesWord = std::strstr(text, "moves ");
        if (movesWord) moves = movesWord + 6;
    } else {
        return;
    }
    if (moves) playMoveWords(engine, moves);
}

void readGoParameters(ChessBoard& e, const char* line) {
    e.limits.movesToGo = 0;
    const char* blank = std::strchr(line, ' ');
    while (blank) {
        const char* word = blank + 1;
        const char* next = std::strchr(word, ' ');
        if (startsWith(word, "infinite")) {
            e.setSearchLimit(LimitInfinite, 0);
            blank = next;
            continue;
        }
        const GoParameter* parameter = nullptr;
        for (const GoParameter& candidate : goParameters)
            if (startsWith(word, candidate.word)) {
                parameter = &candidate;
                break;
            }
        if (!parameter) { // a word Tarvok does not use
            blank = next;
            continue;
        }
        if (!next) break; // the keyword ends the line: no value follows
        applyGoParameter(e, parameter->kind, readNumber(next + 1));
        blank = std::strchr(next + 1, ' '); // go on after the value
    }
}

void UciSession::go(const char* line) {
    readGoParameters(*shell_.engine, line);
    shell_.engine->startThinking();
}

void UciSession::reportBestMove(ChessBoardUCI& engine, bool print) {
    if (!print) return;
    if (engine.searchMove == NO_MOVE) {
        sendCommand("bestmove 0000"); // the null move: the GUI's signal for "no move"
        return;
    }
    char move[6];
    moveToCoordinate(engine.bestMove, move);
    sendCommand("bestmove %s", move);
}

void UciSession::reportSearch(int depth, const SearchPv& pv, uint64_t nodes, double elapsedMicros) {
    char line[4096];
    formatUciReport(line, sizeof line, depth, pv, nodes, elapsedMicros);
    sendCommand("%s", line);
}

void formatUciReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                     double elapsedMicros) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    int score = pv.scores[0];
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
