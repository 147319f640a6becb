#include "shell/gowords.h"

#include <cstdio>
#include <cstring>

#include "board/movetext.h"
#include "shell/commandloop.h"

namespace {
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
    GoBlackInc,
    GoMate
};

struct GoParameter {
    const char* word;
    GoWord kind;
};

// Tested as prefixes in this order, after the words without a value.
constexpr GoParameter goParameters[] = {
    {"depth", GoDepth},         {"nodes", GoNodes},     {"movetime", GoMoveTime},
    {"movestogo", GoMovesToGo}, {"wtime", GoWhiteTime}, {"btime", GoBlackTime},
    {"winc", GoWhiteInc},       {"binc", GoBlackInc},   {"mate", GoMate},
};
constexpr const char* GO_INFINITE = "infinite";
constexpr const char* GO_PONDER = "ponder";
constexpr const char* GO_SEARCH_MOVES = "searchmoves";

// Whether a word of a go line starts another parameter (and so ends a list of moves).
bool isGoKeyword(const char* word) {
    for (const char* flag : {GO_INFINITE, GO_PONDER, GO_SEARCH_MOVES})
        if (startsWith(word, flag)) return true;
    for (const GoParameter& parameter : goParameters)
        if (startsWith(word, parameter.word)) return true;
    return false;
}

// The limits a go line names so far, a bit each: the last named is the limit mode, the others
// apply beside it.
struct NamedLimits {
    uint32_t bits = 0;

    void name(SearchLimits& limits, SearchLimit limit, int32_t value) {
        limits.set(limit, value);
        bits |= 1u << limit;
    }
    void applyTo(SearchLimits& limits) const {
        if (bits != 0) limits.alsoLimits = bits & ~(1u << limits.limitMode);
    }
};

// The moves after searchmoves, up to the next parameter: each legal one once; the rest are
// not moves of this position and are passed over. Returns the blank before the next
// parameter, or null at the end of the line.
const char* readSearchMoves(SearchLimits& limits, const MoveLookup& legalMove, const char* blank) {
    while (blank) {
        const char* text = blank + 1;
        if (isGoKeyword(text)) return blank;
        char word[MOVE_WORD_MAX];
        copyMoveWord(text, word);
        int from, to, promotion;
        if (readCoordinates(word, from, to, promotion)) {
            const Move move = legalMove(from, to, promotion);
            if (move != NO_MOVE && !limits.listsMove(move) && limits.searchMoveCount < MAX_MOVES)
                limits.searchMoves[limits.searchMoveCount++] = move;
        }
        blank = std::strchr(text, ' ');
    }
    return nullptr;
}

// Sets one parameter.
void applyGoParameter(SearchLimits& limits, NamedLimits& named, GoWord kind, int64_t value) {
    // A clock the GUI reports as below zero has simply run out.
    float clock = float(clampNumber(value, 0, UINT32_MAX));
    int32_t increment = int32_t(clampNumber(value, INT32_MIN, INT32_MAX));
    switch (kind) {
    case GoDepth:
        named.name(limits, LimitDepth, int32_t(clampNumber(value, 0, MAX_PLY)));
        break;
    case GoNodes:
        named.name(limits, LimitNodes, int32_t(clampNumber(value, 0, INT32_MAX)));
        break;
    case GoMoveTime:
        named.name(limits, LimitMoveTime, microsecondsOf(value));
        break;
    case GoMovesToGo:
        limits.movesToGo = uint32_t(clampNumber(value, 0, UINT32_MAX));
        named.name(limits, LimitClock, 0);
        break;
    case GoWhiteTime:
        limits.remainingTime[WHITE] = clock;
        named.name(limits, LimitClock, 0);
        break;
    case GoBlackTime:
        limits.remainingTime[BLACK] = clock;
        named.name(limits, LimitClock, 0);
        break;
    case GoWhiteInc:
        limits.increment[WHITE] = increment;
        break;
    case GoBlackInc:
        limits.increment[BLACK] = increment;
        break;
    case GoMate:
        limits.mateMoves = uint32_t(clampNumber(value, 1, MAX_PLY / 2));
        break;
    }
}
} // namespace

size_t copyMoveWord(const char* text, char (&word)[MOVE_WORD_MAX]) {
    const size_t length = std::strcspn(text, " ");
    std::snprintf(word, sizeof word, "%.*s",
                  int(length < MOVE_WORD_MAX ? length : MOVE_WORD_MAX - 1), text);
    return length;
}

bool readGoWords(SearchLimits& limits, const MoveLookup& legalMove, const char* line) {
    limits.movesToGo = 0;
    limits.mateMoves = 0;
    limits.searchMoveCount = 0;
    bool ponder = false;
    NamedLimits named;
    const char* blank = std::strchr(line, ' ');
    while (blank) {
        const char* word = blank + 1;
        const char* next = std::strchr(word, ' ');
        if (startsWith(word, GO_INFINITE)) {
            named.name(limits, LimitInfinite, 0);
            blank = next;
            continue;
        }
        if (startsWith(word, GO_PONDER)) {
            ponder = true;
            blank = next;
            continue;
        }
        if (startsWith(word, GO_SEARCH_MOVES)) {
            blank = readSearchMoves(limits, legalMove, next);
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
        applyGoParameter(limits, named, parameter->kind, readNumber(next + 1));
        blank = std::strchr(next + 1, ' '); // go on after the value
    }
    if (limits.mateMoves > 0 && named.bits == 0)
        limits.set(LimitDepth, int32_t(2 * limits.mateMoves - 1));
    named.applyTo(limits);
    return ponder;
}
