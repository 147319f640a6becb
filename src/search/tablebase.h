// Syzygy endgame tablebases: the exact result of a position with few pieces, read through the
// Fathom prober (third_party/fathom). Loading a table path, the win/draw/loss probe of the tree
// and the ranking of the root moves by distance to zeroing. Fathom keeps the tables of one path
// per process, so the tables loaded are the process's: every engine and thread reads the same.
#pragma once

#include <cstdint>
#include <string>

#include "board/boardstate.h"
#include "board/types.h"

// A tablebase result in the search's scores: above every evaluation, below every mate, and
// nearer the root the better (the score of a win found `ply` plies deep is TB_WIN_SCORE - ply).
constexpr int TB_WIN_SCORE = 31000;
constexpr int TB_WIN_BOUND = TB_WIN_SCORE - 2 * MAX_PLY;

// What loading a table path found.
struct TablebaseLoad {
    enum Status : uint8_t { Loaded, NoTables, Unreadable, Cleared };
    Status status = Cleared;
    int tables = 0;  // win/draw/loss files found
    int largest = 0; // pieces of the largest of them, kings included
    // Whether this call read the folders; the path already loaded is not read again.
    bool fresh = false;
};

// Loads the tables of a path (folders joined by ':', by ';' on Windows; empty for none). A path
// with no tables, or a folder that cannot be read, leaves no tables loaded. The path loaded
// last is not read again: its load is returned as it was. Never while a search runs.
TablebaseLoad loadTablebases(const std::string& path);
// The message a protocol shows for a load: "syzygy: 35 tables, up to 4 pieces, in PATH".
std::string describeTablebaseLoad(const TablebaseLoad& load, const std::string& path);

// The most pieces, kings included, of a position the loaded tables hold; 0 when none are.
int tablebasePieces();

// How the search uses the tables; part of the search settings.
struct TablebaseUse {
    int pieces = 0;     // probe positions of at most this many pieces (0: never)
    int probeDepth = 1; // in the tree, from this remaining depth (plies) on
    // A win the fifty-move rule turns into a draw counts as a draw.
    bool fiftyMoveRule = true;
};

// The win/draw/loss of the position for the side to move, -2 (loss) .. 2 (win), ±1 being a
// loss or win that the fifty-move rule saves or spoils; TB_FAILED when the tables do not hold
// it. Valid only right after a capture or pawn move (fifty-move counter 0), no castling right.
constexpr int TB_FAILED = 99;
int probeWdl(const BoardState& board);

// A probe's result as a search score and bound, from the side to move's point of view.
struct TablebaseScore {
    int score;
    int bound; // the search's Bound: exact for a draw, lower for a win, upper for a loss
};
TablebaseScore tablebaseScore(int wdl, int ply, bool fiftyMoveRule);

// The root moves ranked by the tables: distance to zeroing, the fifty-move counter and whether
// the game has repeated a position since the last capture or pawn move. `best` holds the moves
// of the best rank (as generated move words) and the score to report for them; `result` the
// root's win (1), draw (0) or loss (-1) for the side to move, the rule as asked.
struct TablebaseRoot {
    uint32_t moveCount = 0;
    Move best[MAX_MOVES] = {};
    int score = 0;
    int result = 0;
};
// False when the position is not in the tables (too many pieces, castling rights, a table
// missing). `legal` are the root's moves the search may play; the best rank is theirs.
bool rankRootMoves(const BoardState& board, const Move* legal, uint32_t legalCount,
                   bool hasRepeated, bool fiftyMoveRule, TablebaseRoot& out);

// The position's own result and distance to zeroing (plies, signed as the result: positive
// for the side to move's win) as the distance-to-zeroing table gives them, for tools and tests;
// false when the tables do not hold the position. Not for the search: one thread at a time.
struct TablebaseProbe {
    int wdl = 0;
    int dtz = 0;
};
bool probePosition(const BoardState& board, TablebaseProbe& out);
