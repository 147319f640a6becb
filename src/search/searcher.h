// The searcher: iterative deepening over the principal-variation alpha-beta search and the
// quiescence search, on the engine's position, table and game record. It owns what only a
// search uses (the move stack of all plies, the ordering tables, the node count, the stop
// flag and the clock of the running search) and returns the move it chose; playing it is the
// caller's business.
#pragma once

#include <cstdint>

#include "board/boardstate.h"
#include "board/gamerecord.h"
#include "board/types.h"
#include "search/hashtable.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/timecontrol.h"

// What a search tells the outside while it runs. The searcher calls inputAvailable and
// processInput only on polls (every pollInterval nodes), never in the node loop otherwise.
class SearchHooks {
  public:
    // After each completed iteration. pv.scores[0] is the iteration's score, also when pv is
    // empty (count 0: the side to move is mated or stalemated).
    virtual void onSearchInfo(int depth, const SearchPv& pv, uint64_t nodes,
                              double elapsedMicros) = 0;
    // Handles waiting commands from inside the search; a "stop" sets the stop flag.
    virtual void processInput() = 0;
    // Whether a command line is waiting (or input has ended). Never blocks.
    virtual bool inputAvailable() { return false; }

  protected:
    ~SearchHooks() = default;
};

class Searcher {
  public:
    Searcher(BoardState& position, HashTable& table, GameRecord& record,
             const SearchLimits& searchLimits, SearchHooks& searchHooks)
        : board(position), hashTable(table), game(record), limits(searchLimits),
          hooks(searchHooks) {}
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Searches the position under the limits and returns the move to play, or NO_MOVE when
    // the side to move is mated or stalemated. The node count is the caller's to reset.
    Move search();

    bool limitCheck(); // true: go on; false: stop
    int quiesce(int ply, int base, int alpha, int beta, int exactNode);
    int alphaBeta(int depth, int base, int alpha, int beta, SearchPv& pv, int nullAllowed, int ply);
    int rootSearch(int depth, int alpha, int beta, SearchPv& pv);
    // Whether a move (from the table or the last variation) can be made in this position.
    bool isMoveValid(Move move) const;

    // The move stack shared by all plies: each ply writes its list PLY_STRIDE entries above
    // its parent's.
    MoveEntry moveStack[MOVE_STACK_SIZE] = {};
    MoveOrdering ordering;
    TimeControl timeControl;
    uint64_t nodeCount = 0;
    uint8_t stopRequested = 0;
    // Set by a root search that found exactly one legal move.
    uint32_t onlyOneMove = 0;

  private:
    void orderMoves(MoveEntry* list, int count, Move hashMove, int ply) {
        ordering.orderMoves(board, list, count, hashMove, ply);
    }
    void recordCutoff(Move move, int orderScore, int depth, int ply, int score) {
        ordering.recordCutoff(board, move, orderScore, depth, ply, score);
    }
    void replayPrincipalVariation(const SearchPv& pv, int iteration);

    BoardState& board;
    HashTable& hashTable;
    GameRecord& game;
    const SearchLimits& limits;
    SearchHooks& hooks;
};
