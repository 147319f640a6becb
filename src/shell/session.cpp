/*
 * Holds what the protocols have in common: matching a line to a table rule, deciding whether a
 * command may run now, and the shared stop, perft and divide commands. A session's runCommand asks
 * commandMatches, then mustWait, and calls the handler only when both allow it. Handlers of rules
 * that need an engine rely on that check and use shell_.engine without testing it.
 */
#include "shell/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "engine/engine.h"
#include "engine/output.h"
#include "engine/silentengine.h"
#include "shell/commandloop.h"
#include "tools/perft.h"

bool commandMatches(CommandMatch match, const char* word, const char* line) {
    switch (match) {
    case CommandMatch::Exact:
        return isCommand(line, word);
    case CommandMatch::Prefix:
        return startsWith(line, word);
    case CommandMatch::WordOrArguments:
        // The prefix test comes first, so the index stays within the line. "go" takes "go depth 5"
        // but not "gone".
        return isCommand(line, word) || (startsWith(line, word) && line[std::strlen(word)] == ' ');
    case CommandMatch::CoordinateMove:
        // The tests run left to right and fail at the terminating null, so a short line is not
        // read past its end.
        return line[0] >= 'a' && line[0] <= 'h' && line[1] >= '1' && line[1] <= '8' &&
               line[2] >= 'a' && line[2] <= 'h' && line[3] >= '1' && line[3] <= '8';
    }
    return false;
}

// True has two outcomes: the line was held for later, or it is dropped because no engine exists.
bool ProtocolSession::mustWait(bool heldWhileThinking, bool needsEngine, const char* line) {
    if (heldWhileThinking && shell_.holdWhileThinking(line)) return true;
    return needsEngine && !shell_.engine;
}

void ProtocolSession::stopSearch(const char*) {
    if (shell_.engine) shell_.engine->stop();
}

namespace {
// The counting tools work on a game core of their own, set up with the engine's position.
std::unique_ptr<SilentEngine> countingEngine(const Engine& engine) {
    // The position crosses over as FEN text, so counting leaves the playing engine's board alone.
    char fen[128];
    writeFen(engine.position(), engine.fullMoveNumber(), fen, sizeof fen);
    std::unique_ptr<SilentEngine> counter = makeSilentEngine();
    counter->setupFromFen(fen);
    return counter;
}
} // namespace

void ProtocolSession::perftCommand(const char* line) {
    // Without a depth the command does nothing.
    if (afterFirstBlank(line))
        printPerftTable(*countingEngine(*shell_.engine), int(readNumber(afterFirstBlank(line))));
}

void ProtocolSession::divideCommand(const char* line) {
    if (afterFirstBlank(line))
        printDivide(*countingEngine(*shell_.engine), int(readNumber(afterFirstBlank(line))));
}

void ProtocolSession::sendCommand(const char* format, ...) const {
    char line[4096];
    va_list args;
    va_start(args, format);
    // The length the free function keeps (4094 characters), so that the log holds what went out.
    std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    shell_.writeLine(line);
}
