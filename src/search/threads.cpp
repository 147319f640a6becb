#include "search/threads.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "search/clock.h"
#include "search/search.h"

namespace {
// How much lower a helper thread's scheduling priority is than the main searcher's (nice
// steps). Where the engine has a processor per thread this changes nothing; where it shares
// fewer processors with other programs (a tester running several games at once), the main
// searcher, which keeps the clock and sends the move, is less often kept waiting by its own
// helpers: four threads against a program of one thread at 1+0.01, on a machine of 15 cores
// with twice as many threads running, lost 17 of 126 games on time with equal priorities and
// 39 of 1000 with the helpers lowered. (The rest of those losses is the other side of it: a
// helper that must unwind after the stop before the next command is read waits longer for a
// processor.) Three such games at once on the same machine otherwise idle lost none of 1000.
[[maybe_unused]] constexpr int HELPER_NICENESS = 5; // Linux alone lowers a thread's priority

void lowerHelperPriority() {
#ifdef __linux__
    // On Linux a thread's niceness is its own: this thread's, not the process's.
    const int current = getpriority(PRIO_PROCESS, 0);
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), current + HELPER_NICENESS);
#endif
}

} // namespace

struct SearchTeam::Helper {
    Searcher searcher;
    std::thread thread;
    Helper(HashTable& table, StopSignal& stop) : searcher(table, stop) {}
};

SearchTeam::SearchTeam(HashTable& table, StopSignal& stopSignal)
    : hashTable_(table), stop_(stopSignal) {}

SearchTeam::~SearchTeam() {
    finish();
}

void SearchTeam::resize(uint32_t threads) {
    threads = threads < 1 ? 1 : threads > MAX_THREADS ? MAX_THREADS : threads;
    if (threads == size()) return;
    // Every helper ends its part in the last search first, so that none is left owing it.
    finish();
    helpers_.clear();
    for (uint32_t i = 1; i < threads; ++i)
        helpers_.push_back(std::make_unique<Helper>(hashTable_, stop_));
}

Move SearchTeam::search(Searcher& main, const SearchRoot& root, const SearchLimits& limits,
                        const SearchSettings& settings) {
    finish();
    helperCounts_.clear();
    if (helpers_.empty()) {
        main.countHelpersOf(nullptr);
        return main.search(root, limits, settings);
    }

    // The helpers read the team's copy of the root, which stays as it is until they are
    // joined. The stop was cleared by the caller before any of them starts, so none of them
    // can miss the stop that ends this search.
    root_ = root;
    for (uint32_t i = 0; i < helpers_.size(); ++i) {
        Helper& helper = *helpers_[i];
        helper.thread = std::thread([this, &helper, i, tables = settings.tablebases] {
            lowerHelperPriority();
            helper.searcher.helpSearch(root_, i + 1, tables, helperCounts_);
        });
    }

    main.countHelpersOf(&helperCounts_);
    const Move best = main.search(root, limits, settings);

    // The main search ends only on a raised stop; raised again, in case a search ended
    // otherwise, so that every helper stops at its next node.
    stop_.raise();
    return best;
}

void SearchTeam::finish() {
    for (auto& helper : helpers_)
        if (helper->thread.joinable()) helper->thread.join();
}
