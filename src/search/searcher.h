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
#include <functional>
#include <mutex>

#include "board/boardstate.h"
#include "board/types.h"
#include "eval/pawncache.h"
#include "search/clock.h"
#include "search/hashtable.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/rootlines.h"
#include "search/searchroot.h"
#include "search/strength.h"
#include "search/tablebase.h"
#include "search/timecontrol.h"

// Where the root of the running search stands, for a protocol that reports progress while a
// search runs: the iteration (plies), the root move under search and how many legal root moves
// this iteration has taken up so far, that one included (0 before the first).
struct RootProgress {
    uint32_t depth = 0;
    Move move = NO_MOVE;
    uint32_t moveNumber = 0;
};

// What another thread may read of a running search at any moment: its root progress and its
// nodes as of the last poll, each written by the search as it goes.
class SearchSnapshot {
  public:
    void setRoot(const RootProgress& root) {
        root_.store(uint64_t(root.depth & 0xffff) << 48 | uint64_t(root.moveNumber & 0xffff) << 32 |
                        root.move,
                    std::memory_order_relaxed);
    }
    RootProgress root() const {
        const uint64_t packed = root_.load(std::memory_order_relaxed);
        return RootProgress{uint32_t(packed >> 48), Move(packed & 0xffffffffu),
                            uint32_t(packed >> 32 & 0xffff)};
    }
    void setNodes(uint64_t nodes) { nodes_.store(nodes, std::memory_order_relaxed); }
    uint64_t nodes() const { return nodes_.load(std::memory_order_relaxed); }
    void setStarted(uint64_t counter) { started_.store(counter, std::memory_order_relaxed); }
    uint64_t started() const { return started_.load(std::memory_order_relaxed); }

  private:
    std::atomic<uint64_t> root_{0};
    std::atomic<uint64_t> nodes_{0};
    std::atomic<uint64_t> started_{0};
};

// What the helpers of a parallel search have counted, as of their last polls: each helper adds
// its nodes and table hits as it goes, and the main searcher's node limit and reports read them
// beside its own.
struct TeamCounts {
    std::atomic<uint64_t> nodes{0};
    std::atomic<uint64_t> tbHits{0};
    void clear() {
        nodes.store(0, std::memory_order_relaxed);
        tbHits.store(0, std::memory_order_relaxed);
    }
};

// The limits of a ponder search's go line, handed over by another thread at the ponderhit and
// taken up by the search at its next poll: they count from then.
class LimitsMailbox {
  public:
    void post(const SearchLimits& limits) {
        std::lock_guard<std::mutex> lock(mutex_);
        limits_ = limits;
        posted_.store(true, std::memory_order_release);
    }
    bool take(SearchLimits& limits) {
        if (!posted_.load(std::memory_order_acquire)) return false;
        std::lock_guard<std::mutex> lock(mutex_);
        limits = limits_;
        posted_.store(false, std::memory_order_relaxed);
        return true;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        posted_.store(false, std::memory_order_relaxed);
    }

  private:
    std::mutex mutex_;
    SearchLimits limits_;
    std::atomic<bool> posted_{false};
};

class Searcher {
  public:
    Searcher(HashTable& table, StopSignal& stopSignal)
        : strengthRandom(highResolutionCounter()), hashTable(table), stop(stopSignal) {}
    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    // Where the reports of the searches go; a searcher without one says nothing.
    void setReporter(SearchReporter reporter) { outlets_.reporter = std::move(reporter); }
    // The counts of the helpers searching beside this one, added to its own for the node limit
    // and the reports (null: it searches alone).
    void countHelpersOf(const TeamCounts* helpers) { role_.helpers = helpers; }

    // Searches the root under the limits and returns the move to play, or NO_MOVE when the side
    // to move is mated or stalemated: the main searcher's part, which keeps the clock, reports
    // and decides. The node count is the caller's to reset.
    Move search(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                const SearchSettings& searchSettings);
    // A helper's part in a parallel search (search/threads.cpp): the same iterations, without
    // a clock, a report or a move, skipping the depths helperIndex says, until the stop; its
    // results are what it leaves in the shared table. It uses the endgame tables as the main
    // search does (`tables`: its root ranked by them, its tree probing them), and its counts
    // are added to `team` as it goes.
    void helpSearch(const SearchRoot& searchRoot, uint32_t helperIndex, const TablebaseUse& tables,
                    TeamCounts& team);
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
    // The same from another thread: the search takes the limits up at its next poll.
    void postLimits(const SearchLimits& searchLimits) { mailbox_.post(searchLimits); }
    // What other threads may read of the running search.
    const SearchSnapshot& snapshot() const { return snapshot_; }
    // The moment (high-resolution counter) the go of the next search arrived, from which its
    // clock runs; without it the clock starts with the search.
    void startClockAt(uint64_t counter) { clockFrom_ = counter; }
    // Forgets limits posted for a search that has ended; before the next one starts.
    void clearPostedLimits() { mailbox_.clear(); }
    // Called at the main searcher's polls (see ChessBoard::setPollHook).
    void setPollHook(std::function<void()> hook) { outlets_.pollHook = std::move(hook); }

    // The move stack shared by all plies: each ply writes its list PLY_STRIDE entries above
    // its parent's.
    MoveEntry moveStack[MOVE_STACK_SIZE] = {};
    MoveOrdering ordering;
    // The pawn structures the evaluations met; kept from search to search, since an entry is
    // exact whatever the game.
    PawnCache pawnCache;
    TimeControl timeControl;
    uint64_t nodeCount = 0;
    // Set by a root search that found exactly one legal move.
    uint32_t onlyOneMove = 0;
    // Positions of this search found in the endgame tables, by this searcher alone.
    uint64_t tbHits = 0;
    // Whether the root is in the tables: only its best-ranked moves are searched, and the
    // reports show the tables' score (tablebaseRoot) until a mate is found.
    bool rootInTables = false;
    TablebaseRoot tablebaseRoot;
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
    // The iterations of every search, the main searcher's and a helper's; the role decides
    // which steps it takes.
    Move iterate();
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
    void reportLine(int iteration, int line, const SearchPv& pv, double elapsedMicros);
    // What a poll does besides the hard limit: the main searcher's progress report and the
    // limits of a ponderhit; a helper's counts for the team.
    bool poll();
    // A helper's nodes and table hits since it last shared them, added to the team's.
    void shareCounts() {
        role_.team->nodes.fetch_add(nodeCount - role_.counted.nodes, std::memory_order_relaxed);
        role_.team->tbHits.fetch_add(tbHits - role_.counted.tbHits, std::memory_order_relaxed);
        role_.counted = {nodeCount, tbHits};
    }
    // All threads' nodes and table hits.
    uint64_t searchedNodes() const {
        return role_.helpers ? nodeCount + role_.helpers->nodes.load(std::memory_order_relaxed)
                             : nodeCount;
    }
    uint64_t searchedTbHits() const {
        return role_.helpers ? tbHits + role_.helpers->tbHits.load(std::memory_order_relaxed)
                             : tbHits;
    }
    uint32_t deepestIteration();
    // The weaker player's move among the lines of `iteration`, when it found several whose
    // first is the search's best move; otherwise best. Sets the ponder move to its line's, and
    // reports another line chosen as the first line.
    Move weakerChoice(Move best, int iteration, double elapsedMicros);
    bool mateFound(int score) const;
    // The root moves narrowed to the tables' best (rootInTables), when the root is in them.
    void rankRootByTables();
    // The line as reported: with the tables' score at a root they hold, while no mate is found.
    SearchPv shownLine(const SearchPv& pv) const;
    // The chances a report shows for a score of the root: exact where the tables hold it.
    WdlChances reportedChances(int score) const;
    // The tree's probe after a capture or pawn move; true with `score` when it decides the node.
    bool tablebaseCut(int depth, int ply, int alpha, int beta, int& score);

    // The main searcher keeps the clock, reports and decides, its counts joined by the
    // helpers'; a helper skips the depths of its index and adds its counts to the team's as it
    // goes (those shared so far in `counted`).
    struct Role {
        bool helper = false;
        uint32_t index = 0;
        TeamCounts* team = nullptr;
        struct {
            uint64_t nodes = 0;
            uint64_t tbHits = 0;
        } counted;
        const TeamCounts* helpers = nullptr;
    } role_;

    // The deepest iteration the limits allow, the iteration under way, and whether the clock
    // was restarted since the last iteration ended.
    uint32_t deepest_ = 0;
    uint32_t iteration_ = 0;
    bool clockRestarted_ = false;
    uint64_t clockFrom_ = 0;
    // A restart comes from a poll deep in the tree: the clock is the root side's.
    int rootSide_ = WHITE;
    // When the search began and when it last reported progress; the root reports its moves
    // once the first second is over.
    struct Progress {
        uint64_t started = 0;
        uint64_t reported = 0;
        bool pastFirstSecond = false;
    } progress_;
    // The weaker player's search and choice; its ply limit holds only while weaker_.
    bool weaker_ = false;
    StrengthPlan strength_;
    // The deepest ply a node of the current iteration reached, quiescence included.
    int selDepth = 0;

    RootLines lines_;

    // The copy searched, and what the search was asked; the position is the root's.
    SearchRoot root_;
    BoardState& board = root_.position;
    SearchLimits limits;
    SearchSettings settings;

    HashTable& hashTable;
    StopSignal& stop;
    // Where the reports go, and what a poll of the main searcher calls.
    struct Outlets {
        SearchReporter reporter;
        std::function<void()> pollHook;
    } outlets_;
    LimitsMailbox mailbox_;
    SearchSnapshot snapshot_;
};
