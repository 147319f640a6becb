#include "search/threads.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "search/clock.h"
#include "search/search.h"

namespace {
constexpr int ASPIRATION_WINDOW = 40;
// How often, at most, a main searcher with helpers looks at the input and the clock: every
// thread's search ends only when the main searcher has seen the stop, and the main searcher
// runs slower beside its helpers, so it looks more often than one searching alone (no more
// often than a search of a short budget does, which keeps its own shorter interval).
constexpr uint32_t TEAM_POLL_INTERVAL = 2000;

// Helpers that all searched the same depths would mostly search the same nodes at once and
// find in the table only what they found together. Helper i skips the iterations where
// (depth + PHASE[i]) / SIZE[i] is odd: pairs of helpers alternate, the next four take turns
// in runs of two, and so on, so that at any moment the team is spread over several depths
// and each iteration a helper completes leaves deeper entries for the others.
constexpr uint32_t SKIP_PATTERNS = 20;
constexpr uint32_t SKIP_SIZE[SKIP_PATTERNS] = {1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                               3, 3, 4, 4, 4, 4, 4, 4, 4, 4};
constexpr uint32_t SKIP_PHASE[SKIP_PATTERNS] = {0, 1, 0, 1, 2, 3, 0, 1, 2, 3,
                                                4, 5, 0, 1, 2, 3, 4, 5, 6, 7};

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

bool helperSkips(uint32_t helperIndex, uint32_t depth) {
    const uint32_t pattern = helperIndex % SKIP_PATTERNS;
    return (depth + SKIP_PHASE[pattern]) / SKIP_SIZE[pattern] % 2 != 0;
}

// A helper says nothing and reads no input: the main searcher does both for the team.
class SilentHooks final : public SearchHooks {
  public:
    void onSearchInfo(int, const SearchPv&, uint64_t, double) override {}
    void processInput() override {}
};
} // namespace

void Searcher::helpSearch(const SearchRoot& searchRoot, uint32_t helperIndex) {
    SearchLimits untilStopped = newGameLimits();
    untilStopped.mode = SearchMode::Analyse;
    untilStopped.set(LimitInfinite, 0);
    startFrom(searchRoot, untilStopped, SearchSettings{});
    nodeCount = 0;
    deepest_ = deepestIteration();

    // The main searcher's iterative deepening without its reports and limits: the stop
    // that ends the main search ends this one, and an iteration's result is only what it
    // left in the table.
    SearchPv pv;
    int alpha = -INFINITE_SCORE;
    int beta = INFINITE_SCORE;
    for (uint32_t d = 1; d <= deepest_ && !stop.raised();) {
        if (helperSkips(helperIndex, d)) {
            ++d;
            continue;
        }
        pv.clear();
        iteration_ = d;
        selDepth = 0;
        const int s = rootSearch(int(ONE_PLY * d), alpha, beta, pv);
        if (stop.raised()) break;
        if (alpha < s && s < beta) {
            // A mated or stalemated root has nothing deeper to search.
            if (pv.count == 0) break;
            alpha = s - ASPIRATION_WINDOW;
            beta = s + ASPIRATION_WINDOW;
            ++d;
        } else {
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
        }
    }
    polledNodes.store(nodeCount, std::memory_order_relaxed);
}

struct SearchTeam::Helper {
    SilentHooks hooks;
    Searcher searcher;
    std::thread thread;
    Helper(HashTable& table, StopSignal& stop) : searcher(table, hooks, stop) {}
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
    if (helpers_.empty()) return main.search(root, limits, settings);
    finish();

    // The stop is cleared before the helpers start, so that none of them can miss the stop
    // that ends this search; the main searcher's own clearing finds it cleared. The helpers
    // read the team's copy of the root, which stays as it is until they are joined.
    stop_.clear();
    root_ = root;
    for (uint32_t i = 0; i < helpers_.size(); ++i) {
        Helper& helper = *helpers_[i];
        helper.searcher.polledNodes.store(0, std::memory_order_relaxed);
        helper.thread = std::thread([this, &helper, i] {
            lowerHelperPriority();
            helper.searcher.helpSearch(root_, i + 1);
        });
    }

    const uint32_t pollInterval = main.timeControl.pollInterval;
    if (pollInterval > TEAM_POLL_INTERVAL) main.timeControl.pollInterval = TEAM_POLL_INTERVAL;
    const Move best = main.search(root, limits, settings);
    main.timeControl.pollInterval = pollInterval;

    // The main search ends only on a raised stop; raised again, in case a search ended
    // otherwise, so that every helper stops at its next node.
    stop_.raise();
    return best;
}

void SearchTeam::finish() {
    for (auto& helper : helpers_)
        if (helper->thread.joinable()) helper->thread.join();
}

uint64_t SearchTeam::helperNodes() const {
    uint64_t nodes = 0;
    for (const auto& helper : helpers_)
        nodes += helper->searcher.polledNodes.load(std::memory_order_relaxed);
    return nodes;
}
