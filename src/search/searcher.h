// The searcher: iterative deepening over the principal-variation alpha-beta search and the
// quiescence search. It is handed a root, the limits of one go and the settings, copies them,
// and searches its own copy, sharing only the transposition table and the stop signal it was
// built with; so several searchers can search one root at once. It owns what only a search uses
// (the copy of the root, the move stack of all plies, the ordering tables, the pawn cache, the
// node count and the clock of the running search) and returns the move it chose; playing it is
// the caller's business.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/boardstate.h"
#include "board/types.h"
#include "eval/pawncache.h"
#include "search/clock.h"
#include "search/hashtable.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/rootlines.h"
#include "search/searchroot.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/timecontrol.h"

// What a search tells the outside while it runs. The searcher calls inputAvailable and
// processInput only on polls (every pollInterval nodes), never in the node loop otherwise.
class SearchHooks {
  public:
    // After each completed iteration. pv.scores[0] is the iteration's score, also when pv is
    // empty (count 0: the side to move is mated or stalemated).
    virtual void onSearchInfo(int depth, const SearchPv& pv, uint64_t nodes,
                              double elapsedMicros) = 0;
    // Instead of onSearchInfo when the search finds several lines (MultiPV above 1): after
    // each iteration, line `line` (from 1, best first) with its exact score in pv.scores[0].
    virtual void onSearchLine(int depth, int line, const SearchPv& pv, uint64_t nodes,
                              double elapsedMicros) {
        if (line == 1) onSearchInfo(depth, pv, nodes, elapsedMicros);
    }
    // Handles waiting commands from inside the search; a "stop" sets the stop flag.
    virtual void processInput() = 0;
    // Whether a command line is waiting (or input has ended). Never blocks.
    virtual bool inputAvailable() { return false; }
    // About once a second while the search runs, from a poll.
    virtual void onSearchProgress(uint64_t /*nodes*/, double /*elapsedMicros*/) {}
    // Once the search has run a second: each root move as its search begins, numbered from 1
    // in the order of the iteration.
    virtual void onRootMove(Move /*move*/, int /*number*/) {}

  protected:
    ~SearchHooks() = default;
};

// Where the root of the running search stands, for a protocol that reports progress while a
// search runs: the iteration (plies), the root move under search and how many legal root moves
// this iteration has taken up so far, that one included (0 before the first).
struct RootProgress {
    uint32_t depth = 0;
    Move move = NO_MOVE;
    uint32_t moveNumber = 0;
};

class Searcher {
  public:
    Searcher(HashTable& table, SearchHooks& searchHooks, StopSignal& stopSignal)
        : strengthRandom(highResolutionCounter()), hashTable(table), hooks(searchHooks),
          stop(stopSignal) {}
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Searches the root under the limits and returns the move to play, or NO_MOVE when the side
    // to move is mated or stalemated. The node count is the caller's to reset.
    Move search(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                const SearchSettings& searchSettings);
    // The root the next node searched starts from, as search() sets it; the search leaves it as
    // it found it.
    void setRoot(const SearchRoot& searchRoot) { root_ = searchRoot; }
    const SearchRoot& root() const { return root_; }
    SearchRoot& root() { return root_; }

    bool limitCheck(); // true: go on; false: stop
    int quiesce(int ply, int base, int alpha, int beta, int exactNode);
    int alphaBeta(int depth, int base, int alpha, int beta, SearchPv& pv, int nullAllowed, int ply);
    // A further line of a search of several lines passes over the moves of the lines found
    // before it, leaves the root's table entry and the single-move flag to the first line,
    // and searches `preferred` (its own move of the last iteration) first.
    int rootSearch(int depth, int alpha, int beta, SearchPv& pv, bool furtherLine = false,
                   Move preferred = NO_MOVE);
    // Whether a move (from the table or the last variation) can be made in this position.
    bool isMoveValid(Move move) const;
    // The limits changed while the search runs (the GUI's ponderhit): they count from now,
    // and an iteration already deeper than they allow ends the search.
    void restartClock(const SearchLimits& searchLimits);
    // A helper's part in a parallel search (search/threads.cpp): the root searched deeper and
    // deeper, skipping the iterations helperIndex says, until the stop; it reports nothing
    // and leaves its results in the shared table.
    void helpSearch(const SearchRoot& searchRoot, uint32_t helperIndex);

    // The move stack shared by all plies: each ply writes its list PLY_STRIDE entries above
    // its parent's.
    MoveEntry moveStack[MOVE_STACK_SIZE] = {};
    MoveOrdering ordering;
    // The pawn structures the evaluations met; kept from search to search, since an entry is
    // exact whatever the game.
    PawnCache pawnCache;
    TimeControl timeControl;
    uint64_t nodeCount = 0;
    // The node count as of the last poll, which other threads may read while this searcher
    // runs: the main searcher reports its helpers' nodes with its own.
    std::atomic<uint64_t> polledNodes{0};
    // Set by a root search that found exactly one legal move.
    uint32_t onlyOneMove = 0;
    RootProgress rootProgress;
    // Positions of this search found in the endgame tables. Written by this searcher's thread
    // alone, read by the main searcher's reports for the sum over the threads.
    std::atomic<uint64_t> tbHits{0};
    // Whether the root is in the tables: only its best-ranked moves are searched, and the
    // reports show the tables' score (tablebaseRoot) until a mate is found.
    bool rootInTables = false;
    TablebaseRoot tablebaseRoot;
    // The deepest ply a node of the current iteration reached, quiescence included.
    int selDepth = 0;
    // The variation's reply to the move search() returned, or NO_MOVE; not checked for
    // legality (an interrupted iteration may leave a stale one).
    Move ponderMove = NO_MOVE;
    // The draws of a weaker player's choice: seeded from the clock when the searcher is
    // built, by a test to repeat its choices.
    StrengthRandom strengthRandom;

  private:
    void orderMoves(MoveEntry* list, int count, Move hashMove, int ply) {
        ordering.orderMoves(board, list, count, hashMove, ply);
    }
    void recordCutoff(Move move, int orderScore, int depth, int ply, int score) {
        ordering.recordCutoff(board, move, orderScore, depth, ply, score);
    }
    void replayPrincipalVariation(const SearchPv& pv, int iteration);
    // The lines after the first of an iteration whose first line is `first`, each with the full
    // window; then every line found, best first, in lines_. Returns how many were found (fewer
    // than asked when the search was stopped).
    uint32_t searchFurtherLines(int iteration, const SearchPv& first, uint32_t wanted);
    // What every search, the main searcher's or a helper's, starts from: its root, limits and
    // settings, fresh ordering tables, its own clock started, no lines.
    void startFrom(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                   const SearchSettings& searchSettings);
    void reportLines(int iteration, uint32_t count, double elapsedMicros);
    // The report of an iteration of one line: numbered when the GUI asked for several.
    void reportFirstLine(int iteration, const SearchPv& pv, double elapsedMicros);
    // What a poll does besides the hard limit: the progress report and the waiting input.
    bool pollProgressAndInput();
    uint32_t deepestIteration();
    // The weaker player's move among the last iteration's lines, when it found several whose
    // first is the search's best move; otherwise best. Sets the ponder move to its line's.
    Move weakerChoice(Move best);
    bool mateFound(int score) const;
    // The root moves narrowed to the tables' best (rootInTables), when the root is in them.
    void rankRootByTables();
    // The line as reported: with the tables' score at a root they hold, while no mate is found.
    SearchPv shownLine(const SearchPv& pv) const;
    // The tree's probe after a capture or pawn move; true with `score` when it decides the node.
    bool tablebaseCut(int depth, int ply, int alpha, int beta, int& score);

    // The deepest iteration the limits allow, the iteration under way, and whether the clock
    // was restarted since the last iteration ended.
    uint32_t deepest_ = 0;
    uint32_t iteration_ = 0;
    bool clockRestarted_ = false;
    // A restart comes from a poll deep in the tree: the clock is the root side's.
    int rootSide_ = WHITE;
    // When the search began and when it last reported progress; the root reports its moves
    // once the first second is over.
    uint64_t searchStarted_ = 0;
    uint64_t progressReported_ = 0;
    bool pastFirstSecond_ = false;
    // The weaker player's search and choice; its ply limit holds only while weaker_.
    bool weaker_ = false;
    StrengthPlan strength_;

    RootLines lines_;

    // The copy searched, and what the search was asked; the position is the root's.
    SearchRoot root_;
    BoardState& board = root_.position;
    SearchLimits limits;
    SearchSettings settings;

    HashTable& hashTable;
    SearchHooks& hooks;
    StopSignal& stop;
};
