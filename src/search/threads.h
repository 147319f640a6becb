// The searchers of one engine: the main searcher (worker 0), which runs on the thread that
// asked for the search (it keeps the clock, reports and decides the move), and helper
// searchers on threads of their own. The helpers search the same root at staggered depths
// into the shared transposition table, which is all they give the main searcher: a position
// one of them has searched is a table hit for the others (the "lazy" parallel search). A
// helper's thread is started with each search and joined when the search has ended, before the
// engine is idle again: no thread outlives its search, so nothing searches (or waits parked)
// while the engine waits for a command. Its searcher, with its move stack and tables,
// lives with the team, so a search allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "search/hashtable.h"
#include "search/limits.h"
#include "search/searcher.h"
#include "search/searchroot.h"

// The most search threads an engine runs, the main one included.
constexpr uint32_t MAX_THREADS = 256;

class SearchTeam {
  public:
    // The helpers share the main searcher's table and stop signal.
    SearchTeam(HashTable& table, StopSignal& stopSignal);
    ~SearchTeam();
    SearchTeam(const SearchTeam&) = delete;
    SearchTeam& operator=(const SearchTeam&) = delete;

    // Threads in all, the main one included (1..MAX_THREADS). Never while searching: the
    // helpers of the last search are joined first.
    void resize(uint32_t threads);
    uint32_t size() const { return uint32_t(helpers_.size()) + 1; }

    // The main searcher's search on this thread, with the helpers searching beside it from
    // the start; returns the main searcher's move as soon as it has one, with the stop raised
    // for the helpers, which may still be unwinding: the move line need not wait for a helper
    // the system has not given a processor yet.
    Move search(Searcher& main, const SearchRoot& root, const SearchLimits& limits,
                const SearchSettings& settings);
    // Joins every helper thread of the last search. The engine calls it before it is idle
    // again, and before anything else touches the table.
    void finish();

  private:
    struct Helper;

    HashTable& hashTable_;
    StopSignal& stop_;
    std::vector<std::unique_ptr<Helper>> helpers_;
    // The root of the running search, the team's own copy, which the helpers read.
    SearchRoot root_;
    // What the helpers have counted in this search, as of their last polls (exact once they
    // are joined).
    TeamCounts helperCounts_;
};
