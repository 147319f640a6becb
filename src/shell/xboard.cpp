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

} // namespace

bool Shell::handleXboardCommand(const char* line) {
    // Commands that change the game or start a search wait while the engine thinks; the
    // clocks, ping and the commands Tarvok accepts and ignores are taken at once.
    static constexpr CommandRule rules[] = {
        {"xboard", CommandRule::Exact, true, false, &Shell::xboardStart},
        {"undo", CommandRule::Exact, true, true, &Shell::xboardUndo},
        // colours come with the moves and go
        {"white", CommandRule::Exact, false, false, nullptr},
        {"black", CommandRule::Exact, false, false, nullptr},
        {"force", CommandRule::Exact, true, false, &Shell::xboardForce},
        {"random", CommandRule::Exact, false, false, nullptr},
        {"setboard", CommandRule::Exact, false, false, nullptr},
        {"go", CommandRule::Exact, true, false, &Shell::xboardGo},
        {"new", CommandRule::Exact, true, false, &Shell::xboardNew},
        // no pondering, and thinking lines are always sent
        {"computer", CommandRule::Exact, false, false, nullptr},
        {"easy", CommandRule::Exact, false, false, nullptr},
        {"hard", CommandRule::Exact, false, false, nullptr},
        {"post", CommandRule::Exact, false, false, nullptr},
        {"nopost", CommandRule::Exact, false, false, nullptr},
        {"accepted ", CommandRule::Prefix, false, false, nullptr},
        {"analyze", CommandRule::Prefix, false, false, nullptr},
        // the features went out with the xboard line already
        {"protover ", CommandRule::Prefix, false, false, nullptr},
        {"perft ", CommandRule::Prefix, true, true, &Shell::perftCommand},
        {"divide ", CommandRule::Prefix, true, true, &Shell::divideCommand},
        {"time ", CommandRule::Prefix, false, false, &Shell::xboardTime},
        {"otim ", CommandRule::Prefix, false, false, &Shell::xboardOtim},
        {"ping ", CommandRule::Prefix, false, false, &Shell::xboardPing},
        {"st ", CommandRule::Prefix, true, true, &Shell::xboardSt},
        {"sd ", CommandRule::Prefix, true, true, &Shell::xboardSd},
        {"level ", CommandRule::Prefix, true, true, &Shell::xboardLevel},
        {"setboard ", CommandRule::Prefix, true, true, &Shell::xboardSetboard},
        {nullptr, CommandRule::CoordinateMove, true, true, &Shell::xboardMove},
    };
    if (isCommand(line, "quit")) {
        stopSearch(line);
        return false;
    }
    runCommand(rules, line);
    return true;
}

void Shell::xboardUndo(const char*) {
    engine->undoMove();
}

void Shell::xboardForce(const char*) {
    xboard.forceMode = true;
}

void Shell::xboardGo(const char*) {
    xboard.forceMode = false;
    if (engine) xboardThink();
}

void Shell::xboardNew(const char*) {
    if (engine) {
        engine->newGame();
        xboard.movesLeftInControl = xboard.movesPerControl = 40;
        engine->limits.movesToGo = 40;
    }
    xboard.forceMode = false;
    xboard.clocks = XboardClocks{};
}

void Shell::xboardTime(const char* line) {
    uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
    xboard.clocks.ownMs = ms;
    xboard.clocks.haveOwn = true;
    if (engine) engine->limits.remainingTime[1 - engine->board.sideToMove] = float(ms);
}

void Shell::xboardOtim(const char* line) {
    uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
    xboard.clocks.opponentMs = ms;
    xboard.clocks.haveOpponent = true;
    if (engine) engine->limits.remainingTime[engine->board.sideToMove] = float(ms);
}

void Shell::xboardPing(const char* line) {
    // pong promises that every earlier command has been carried out: behind a held command it
    // waits its turn, otherwise it is answered at once, also while thinking.
    if (held_.empty() || !holdWhileThinking(line))
        sendCommand("pong %d", int(readNumber(afterFirstBlank(line))));
}

void Shell::xboardSt(const char* line) {
    engine->setSearchLimit(LimitMoveTime, microsecondsOfSeconds(readNumber(afterFirstBlank(line))));
}

void Shell::xboardSd(const char* line) {
    engine->setSearchLimit(LimitDepth,
                           int32_t(clampNumber(readNumber(afterFirstBlank(line)), 0, MAX_PLY)));
}

void Shell::xboardSetboard(const char* line) {
    engine->setupFromFen(afterFirstBlank(line));
}

void Shell::xboardStart(const char*) {
    createEngine(true);
    xboard.forceMode = false;
    xboard.clocks = XboardClocks{};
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
    xboard.movesPerControl = xboard.movesLeftInControl = e.limits.movesToGo =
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
    xboard.clocks = XboardClocks{}; // a new control: clocks sent earlier no longer count
}

void Shell::xboardMove(const char* line) {
    if (!engine->playCoordinateMove(line)) {
        if (!xboard.forceMode) sendCommand("Illegal move: %s", line);
        return;
    }
    if (xboard.forceMode) return;
    engine->limits.movesToGo = xboard.movesLeftInControl;
    xboardThink();
}

void Shell::xboardThink() {
    ChessBoard& e = *engine;
    int us = e.board.sideToMove;
    if (xboard.clocks.haveOwn) e.limits.remainingTime[us] = float(xboard.clocks.ownMs);
    if (xboard.clocks.haveOpponent)
        e.limits.remainingTime[1 - us] = float(xboard.clocks.opponentMs);
    e.startThinking();
}
