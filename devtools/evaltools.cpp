// tarvok-tools eval, key, see and order: the evaluation with its terms, the Zobrist key, the
// exchange value of a move and the main search's move order, for any position.
#include <cstdio>
#include <cstring>

#include "board/movetext.h"
#include "board/zobrist.h"
#include "commands.h"
#include "engine/silentengine.h"
#include "eval/evalreport.h"

namespace {

// The move of the position's generated list that the coordinate text names: the first one with
// its squares (and its promotion piece, when a letter is given), as a GUI's move is matched.
bool findRootMove(SilentEngine& engine, const char* text, Move& move) {
    const size_t length = std::strlen(text);
    if (length != 4 && length != 5) return false;
    const int fromFile = text[0] - 'a', fromRank = text[1] - '1';
    const int toFile = text[2] - 'a', toRank = text[3] - '1';
    for (int v : {fromFile, fromRank, toFile, toRank})
        if (v < 0 || v > 7) return false;
    int promotion = 0;
    if (length == 5) {
        const char* letter = std::strchr("nbrq", text[4]);
        if (letter == nullptr) return false;
        promotion = KNIGHT + int(letter - "nbrq");
    }
    const int from = squareOf(fromFile, fromRank), to = squareOf(toFile, toRank);
    for (uint32_t i = 0; i < engine.rootMoveCount; ++i) {
        const Move candidate = engine.rootMoves[i].move;
        if (moveFrom(candidate) != from || moveTo(candidate) != to) continue;
        if (promotion && movePromotion(candidate) != promotion) continue;
        move = candidate;
        return true;
    }
    return false;
}

} // namespace

int evalCommand(int argc, char** argv) {
    if (argc != 1) return usage();
    auto engine = makeSilentEngine();
    if (!setupOrComplain(*engine, argv[0])) return 2;
    std::fputs(evalReport(engine->board).c_str(), stdout);
    return 0;
}

int keyCommand(int argc, char** argv) {
    if (argc < 1) return usage();
    auto engine = makeSilentEngine();
    if (!setupOrComplain(*engine, argv[0])) return 2;
    for (int i = 1; i < argc; ++i) {
        if (!engine->playCoordinateMove(argv[i])) {
            std::fprintf(stderr, "illegal move: %s\n", argv[i]);
            return 2;
        }
    }
    char hex[17];
    keyToHex(engine->board.hashKey, hex);
    std::printf("%s\n", hex);
    return 0;
}

int seeCommand(int argc, char** argv) {
    if (argc != 2) return usage();
    auto engine = makeSilentEngine();
    if (!setupOrComplain(*engine, argv[0])) return 2;
    Move move = NO_MOVE;
    if (!findRootMove(*engine, argv[1], move)) {
        std::fprintf(stderr, "not a move of this position: %s\n", argv[1]);
        return 2;
    }
    std::printf("%d\n", staticExchange(engine->board, move));
    return 0;
}

int orderCommand(int argc, char** argv) {
    if (argc != 1) return usage();
    auto engine = makeSilentEngine();
    if (!setupOrComplain(*engine, argv[0])) return 2;
    MoveEntry list[MAX_MOVES];
    const int count = int(engine->rootMoveCount);
    for (int i = 0; i < count; ++i) list[i] = engine->rootMoves[i];
    engine->searcher.ordering.clear();
    engine->searcher.ordering.orderMoves(engine->board, list, count, NO_MOVE, 0);
    for (int i = 0; i < count; ++i) {
        char coordinate[6], longText[16];
        moveToCoordinate(list[i].move, coordinate);
        moveToText(list[i].move, longText);
        std::printf("%s %s %d\n", coordinate, longText, int(list[i].score));
    }
    return 0;
}
