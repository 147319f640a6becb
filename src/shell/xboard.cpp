// The xboard protocol: the feature line, game control from the GUI, the clock commands, and
// thinking after the opponent's move or on go.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/chessboard.h"
#include "engine/output.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "tools/perft.h"

namespace {
// Centiseconds as the GUI sends them; a clock reported below zero has run out.
uint32_t millisecondsOfCentiseconds(int64_t centiseconds) {
    return uint32_t(clampNumber(clampNumber(centiseconds, 0, UINT32_MAX) * 10, 0, UINT32_MAX));
}

// A fixed time per move in whole seconds, held at the top of the 32-bit microsecond field
// (a little over 71 minutes) instead of wrapping around.
int32_t microsecondsOfSeconds(int64_t seconds) {
    int64_t micros = clampNumber(seconds, 0, INT64_MAX / 1000000) * 1000000;
    return int32_t(uint32_t(clampNumber(micros, 0, UINT32_MAX)));
}

// The first four characters name a from and a to square: a move from the GUI.
bool looksLikeMove(const char* line) {
    return line[0] >= 'a' && line[0] <= 'h' && line[1] >= '1' && line[1] <= '8' && line[2] >= 'a' &&
           line[2] <= 'h' && line[3] >= '1' && line[3] <= '8';
}

bool isAnyOf(const char* line, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (isCommand(line, word)) return true;
    return false;
}
} // namespace

bool Shell::handleXboardCommand(const char* line) {
    if (isCommand(line, "quit")) {
        if (engine && engine->thinking) engine->searcher.stopRequested = 1;
        return false;
    }
    if (isCommand(line, "xboard")) {
        if (!holdWhileThinking(line)) xboardStart();
    } else if (isCommand(line, "undo")) {
        if (!holdWhileThinking(line) && engine) engine->undoMove();
    } else if (isAnyOf(line, {"white", "black"})) {
        // colours come with the moves and go
    } else if (isCommand(line, "force")) {
        if (!holdWhileThinking(line)) forceMode = true;
    } else if (isAnyOf(line, {"random", "setboard"})) {
        // nothing to do
    } else if (isCommand(line, "go")) {
        if (!holdWhileThinking(line)) {
            forceMode = false;
            if (engine) xboardThink();
        }
    } else if (isCommand(line, "new")) {
        if (!holdWhileThinking(line)) {
            if (engine) {
                engine->newGame();
                movesLeftInControl = movesPerControl = 40;
                engine->limits.movesToGo = 40;
            }
            forceMode = false;
            xboardClocks_ = XboardClocks{};
        }
    } else if (isAnyOf(line, {"computer", "easy", "hard", "post", "nopost"})) {
        // no pondering, and thinking lines are always sent
    } else if (startsWith(line, "accepted ") || startsWith(line, "analyze")) {
        // nothing to do
    } else if (startsWith(line, "protover ")) {
        // the features went out with the xboard line already
    } else if (startsWith(line, "perft ")) {
        if (!holdWhileThinking(line) && engine)
            printPerftTable(*engine, int(readNumber(afterFirstBlank(line))));
    } else if (startsWith(line, "divide ")) {
        if (!holdWhileThinking(line) && engine)
            printDivide(*engine, int(readNumber(afterFirstBlank(line))));
    } else if (startsWith(line, "time ")) {
        uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
        xboardClocks_.ownMs = ms;
        xboardClocks_.haveOwn = true;
        if (engine) engine->limits.remainingTime[1 - engine->board.sideToMove] = float(ms);
    } else if (startsWith(line, "otim ")) {
        uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
        xboardClocks_.opponentMs = ms;
        xboardClocks_.haveOpponent = true;
        if (engine) engine->limits.remainingTime[engine->board.sideToMove] = float(ms);
    } else if (startsWith(line, "ping ")) {
        // pong promises that every earlier command has been carried out: behind a held
        // command it waits its turn, otherwise it is answered at once, also while thinking.
        if (held_.empty() || !holdWhileThinking(line))
            sendCommand("pong %d", int(readNumber(afterFirstBlank(line))));
    } else if (startsWith(line, "st ")) {
        if (!holdWhileThinking(line) && engine)
            engine->setSearchLimit(LimitMoveTime,
                                   microsecondsOfSeconds(readNumber(afterFirstBlank(line))));
    } else if (startsWith(line, "sd ")) {
        if (!holdWhileThinking(line) && engine)
            engine->setSearchLimit(
                LimitDepth, int32_t(clampNumber(readNumber(afterFirstBlank(line)), 0, MAX_PLY)));
    } else if (startsWith(line, "level ")) {
        if (!holdWhileThinking(line) && engine) xboardLevel(line);
    } else if (startsWith(line, "setboard ")) {
        if (!holdWhileThinking(line) && engine) engine->setupFromFen(afterFirstBlank(line));
    } else if (looksLikeMove(line)) {
        if (!holdWhileThinking(line) && engine) xboardMove(line);
    }
    return true;
}

void Shell::xboardStart() {
    createEngine(true);
    forceMode = false;
    xboardClocks_ = XboardClocks{};
    sendCommand("feature setboard=1 myname=\"Tarvok %s\" analyze=0 ping=1 draw=0 sigint=0 "
                "variants=\"normal\" done=1 colors=0",
                TARVOK_VERSION);
}

void Shell::xboardLevel(const char* line) {
    // level MOVES TIME INCREMENT, TIME in minutes or minutes:seconds
    const char* text = afterFirstBlank(line);
    char* end = nullptr;
    long moves = std::strtol(text, &end, 10);
    while (*end == ' ') ++end;
    if (*end == '\0') return; // no time field: the line says nothing usable
    const char* timeWord = end;
    long minutes = std::strtol(timeWord, &end, 10);
    long seconds = 0;
    if (*end == ':') seconds = std::strtol(end + 1, &end, 10);
    while (*end && *end != ' ') ++end;
    // Whole seconds in the protocol, but a GUI may send fractions; they are kept.
    double incrementSeconds = std::strtod(end, nullptr);

    ChessBoard& e = *engine;
    movesPerControl = movesLeftInControl = e.limits.movesToGo =
        uint32_t(clampNumber(moves, 0, 100000));
    // Both fields are held within the 32-bit range before any arithmetic, so that a huge
    // value cannot overflow; the clock itself stops at what its millisecond field holds.
    const int64_t field = UINT32_MAX;
    int64_t totalSeconds =
        clampNumber(minutes, -field, field) * 60 + clampNumber(seconds, -field, field);
    int64_t baseMs = clampNumber(totalSeconds * 1000, 0, UINT32_MAX);
    // A negative, huge or unreadable (nan) increment is no increment or the largest one.
    double incrementMillis = incrementSeconds * 1000.0;
    int32_t incrementMs = !(incrementMillis > 0) ? 0
                          : incrementMillis >= double(INT32_MAX)
                              ? INT32_MAX
                              : int32_t(std::lround(incrementMillis));
    e.limits.increment[BLACK] = e.limits.increment[WHITE] = incrementMs;
    e.limits.remainingTime[e.board.sideToMove] = float(baseMs);
    e.setSearchLimit(LimitClock, 0);
    xboardClocks_ = XboardClocks{}; // a new control: clocks sent earlier no longer count
}

void Shell::xboardMove(const char* line) {
    if (!engine->playCoordinateMove(line)) {
        if (!forceMode) sendCommand("Illegal move: %s", line);
        return;
    }
    if (forceMode) return;
    engine->limits.movesToGo = movesLeftInControl;
    xboardThink();
}

void Shell::xboardThink() {
    ChessBoard& e = *engine;
    int us = e.board.sideToMove;
    if (xboardClocks_.haveOwn) e.limits.remainingTime[us] = float(xboardClocks_.ownMs);
    if (xboardClocks_.haveOpponent)
        e.limits.remainingTime[1 - us] = float(xboardClocks_.opponentMs);
    e.startThinking();
}
