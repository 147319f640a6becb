// Perft and divide walks and their printers.
#include "tools/perft.h"

#include <cstdio>

#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "shell/output.h"

PerftCounters perftCounters;
DivideEntry divideEntries[MAX_MOVES];
int divideCount = 0;

namespace {

// Does the side to move have a legal move among its evasions? (Only asked when in check.)
bool canEscape(BoardState& board, MoveEntry* list) {
    const int count = generateEvasions(board, list);
    board.inCheck = 1;
    for (int i = 0; i < count; ++i) {
        const bool legal = makeMove(board, list[i].move) != 0;
        unmakeMove(board, list[i].move);
        if (legal) return true;
    }
    return false;
}

void countLeaf(BoardState& board, Move move, MoveEntry* after) {
    PerftCounters& c = perftCounters;
    ++c.nodes;
    if (moveCaptured(move)) ++c.captures;
    if (isEnPassant(move)) ++c.enPassant;
    if (movePromotion(move)) ++c.promotions;
    if (isCastle(move)) ++c.castles;
    if (!isInCheck(board)) return;
    ++c.checks;
    if (!canEscape(board, after)) ++c.mates;
}

bool tooDeep(int depth) {
    if (depth <= MAX_PERFT_DEPTH) return false;
    sendCommand("Depth %d is too deep (at most %d)", depth, MAX_PERFT_DEPTH);
    return true;
}

} // namespace

void perftStatistics(ChessBoard& engine, int depth, int offset) {
    BoardState& board = engine.board;
    MoveEntry* list = engine.moveStack + offset;
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) {
            if (depth != 1)
                perftStatistics(engine, depth - 1, offset + count);
            else
                countLeaf(board, move, list + count);
        }
        unmakeMove(board, move);
    }
}

uint64_t perftCount(ChessBoard& engine, int depth, int offset) {
    if (depth == 0) return 1;
    BoardState& board = engine.board;
    MoveEntry* list = engine.moveStack + offset;
    const int count = generateMoves(board, list);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) leaves += perftCount(engine, depth - 1, offset + count);
        unmakeMove(board, move);
    }
    return leaves;
}

void divide(ChessBoard& engine, int depth) {
    divideCount = 0;
    if (depth < 1 || depth > MAX_PERFT_DEPTH) return;
    BoardState& board = engine.board;
    MoveEntry* list = engine.moveStack;
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) {
            DivideEntry& entry = divideEntries[divideCount++];
            entry.count = depth == 1 ? 1 : perftCount(engine, depth - 1, count);
            moveToText(move, entry.text);
        }
        unmakeMove(board, move);
    }
}

void printPerftTable(ChessBoard& engine, int depth) {
    std::fputs("depth |        nodes |     captures |          e.p |        check |         mate "
               "|    promotion |       castle \n",
               stdout);
    if (tooDeep(depth)) return;
    for (int d = 1; d <= depth; ++d) {
        perftCounters = PerftCounters{};
        perftStatistics(engine, d, 0);
        const PerftCounters& c = perftCounters;
        sendCommand("% 2d. %12lld %12lld %12lld %12lld %12lld %12lld %12lld", d, (long long)c.nodes,
                    (long long)c.captures, (long long)c.enPassant, (long long)c.checks,
                    (long long)c.mates, (long long)c.promotions, (long long)c.castles);
    }
}

void printDivide(ChessBoard& engine, int depth) {
    if (tooDeep(depth)) return;
    divide(engine, depth);
    for (int i = 0; i < divideCount; ++i)
        sendCommand("%12s : %12lld", divideEntries[i].text, (long long)divideEntries[i].count);
}

namespace {
bool prepare(ChessBoard& engine, const char* fenOrNull) {
    engine.newGame();
    if (fenOrNull && !engine.setupFromFen(fenOrNull)) {
        sendCommand("Bad FEN string !");
        return false;
    }
    return true;
}
} // namespace

int perftTool(ChessBoard& engine, int depth, const char* fenOrNull) {
    if (!prepare(engine, fenOrNull)) return 0;
    printPerftTable(engine, depth);
    return 1;
}

int divideTool(ChessBoard& engine, int depth, const char* fenOrNull) {
    if (!prepare(engine, fenOrNull)) return 0;
    printDivide(engine, depth);
    return 1;
}
