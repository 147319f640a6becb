// Perft and divide: counting the leaves of the legal move tree to a fixed depth, with
// statistics of the leaf moves, to check move generation and make/unmake against the known
// figures and against other programs.
#pragma once

#include <cstdint>

#include "engine/chessboard.h"

// The leaf statistics of one perft walk; reset before each depth.
struct PerftCounters {
    uint64_t nodes;
    uint64_t captures;
    uint64_t enPassant;
    uint64_t checks;
    uint64_t mates;
    uint64_t promotions;
    uint64_t castles;
};
extern PerftCounters perftCounters;

// One legal root move and the leaves below it.
struct DivideEntry {
    char text[16];
    uint64_t count;
};
extern DivideEntry divideEntries[MAX_MOVES];
extern int divideCount;

// Every ply's list goes right behind its parent's in the move stack, so the deepest walk that
// fits is bounded by the stack: deeper requests are refused (and would run for ages anyway).
constexpr int MAX_PERFT_DEPTH = MOVE_STACK_SIZE / MAX_MOVES - 1;

// Adds the statistics of the leaves at `depth` to perftCounters; lists from `offset` on.
void perftStatistics(ChessBoard& engine, int depth, int offset);
// The number of leaves at `depth` (1 at depth 0).
uint64_t perftCount(ChessBoard& engine, int depth, int offset);
// Fills divideEntries with every legal root move and its leaf count; nothing below depth 1.
void divide(ChessBoard& engine, int depth);

// The perft table: the header, then one row per depth 1..depth, each a fresh walk.
void printPerftTable(ChessBoard& engine, int depth);
// One line per legal root move: its long notation and its leaf count.
void printDivide(ChessBoard& engine, int depth);

// The command-line tools on a started engine: a new game, the FEN if given ("Bad FEN string !"
// and 0 when it is rejected), the table or the divide lines; 1 when done.
int perftTool(ChessBoard& engine, int depth, const char* fenOrNull);
int divideTool(ChessBoard& engine, int depth, const char* fenOrNull);
