#include "shell/session.h"

#include <cstring>

#include "engine/chessboard.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "tools/perft.h"

bool commandMatches(CommandMatch match, const char* word, const char* line) {
    switch (match) {
    case CommandMatch::Exact:
        return isCommand(line, word);
    case CommandMatch::Prefix:
        return startsWith(line, word);
    case CommandMatch::WordOrArguments:
        return isCommand(line, word) || (startsWith(line, word) && line[std::strlen(word)] == ' ');
    case CommandMatch::CoordinateMove:
        return line[0] >= 'a' && line[0] <= 'h' && line[1] >= '1' && line[1] <= '8' &&
               line[2] >= 'a' && line[2] <= 'h' && line[3] >= '1' && line[3] <= '8';
    }
    return false;
}

bool ProtocolSession::mustWait(bool heldWhileThinking, bool needsEngine, const char* line) {
    if (heldWhileThinking && shell_.holdWhileThinking(line)) return true;
    return needsEngine && !shell_.engine;
}

void ProtocolSession::stopSearch(const char*) {
    if (shell_.engine && shell_.engine->thinking) shell_.engine->searcher.stopRequested = 1;
}

void ProtocolSession::perftCommand(const char* line) {
    if (afterFirstBlank(line))
        printPerftTable(*shell_.engine, int(readNumber(afterFirstBlank(line))));
}

void ProtocolSession::divideCommand(const char* line) {
    if (afterFirstBlank(line)) printDivide(*shell_.engine, int(readNumber(afterFirstBlank(line))));
}
