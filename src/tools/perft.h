// Perft and divide: counting the leaves of the legal move tree to a fixed depth, with
// statistics of the leaf moves, to check move generation and make/unmake against the known
// figures and against other programs.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/chessboard.h"

// The leaf statistics of one perft walk.
struct PerftCounters {
    uint64_t nodes;
    uint64_t captures;
    uint64_t enPassant;
    uint64_t checks;
    uint64_t mates;
    uint64_t promotions;
    uint64_t castles;
};

// One legal root move and the leaves below it.
struct DivideEntry {
    char text[16];
    uint64_t count;
};

// Every ply's list goes right behind its parent's in the move stack, so the deepest walk that
// fits is bounded by the stack: deeper requests are refused (and would run for ages anyway).
constexpr int MAX_PERFT_DEPTH = MOVE_STACK_SIZE / MAX_MOVES - 1;

// The statistics of the leaves at `depth` (none below depth 1); lists from `offset` on.
PerftCounters perftStatistics(ChessBoard& engine, int depth, int offset = 0);
// The number of leaves at `depth` (1 at depth 0).
uint64_t perftCount(ChessBoard& engine, int depth, int offset);
// Every legal root move and its leaf count; none below depth 1 or beyond MAX_PERFT_DEPTH.
std::vector<DivideEntry> divide(ChessBoard& engine, int depth);

// The perft table: the header, then one row per depth 1..depth, each a fresh walk.
void printPerftTable(ChessBoard& engine, int depth);
// One line per legal root move: its long notation and its leaf count.
void printDivide(ChessBoard& engine, int depth);

// The command-line tools on a started engine: a new game, the FEN if given ("Bad FEN string !"
// and 0 when it is rejected), the table or the divide lines; 1 when done.
int perftTool(ChessBoard& engine, int depth, const char* fenOrNull);
int divideTool(ChessBoard& engine, int depth, const char* fenOrNull);
