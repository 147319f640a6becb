#include <cstdint>

#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searcher.h"

bool Searcher::limitCheck() {
    // 1. A stop seen once unwinds the whole search.
    if (stop.raised()) return false;

    // 2-3. The hard limit of the search mode: the nodes of all threads at every call, the
    // time on polls.
    const bool poll = timeControl.pollDue();
    const uint64_t nodes = limits.names(LimitNodes) ? searchedNodes() : nodeCount;
    if (timeControl.limitReached(limits, nodes, poll)) {
        stop.raise();
        return false;
    }

    return !poll || this->poll();
}

bool Searcher::poll() {
    if (role_.helper) {
        shareCounts();
        return true;
    }
    snapshot_.setNodes(searchedNodes());
    // 4. About once a second the GUI hears how far the search has come.
    const uint64_t now = highResolutionCounter();
    if (now - progress_.reported >= COUNTER_FREQUENCY) {
        progress_.reported = now;
        progress_.pastFirstSecond = true;
        if (outlets_.reporter) {
            SearchReport report;
            report.kind = SearchReport::Kind::Progress;
            report.depth = int(iteration_);
            report.nodes = searchedNodes();
            report.elapsedMicros = elapsedMicros(progress_.started, now);
            report.nps = reportedSpeed(report.nodes, report.elapsedMicros);
            report.hashfull = hashTable.permilleUsed();
            outlets_.reporter(report);
        }
    }

    if (outlets_.pollHook) outlets_.pollHook();
    // 5. The ponderhit: the go line's limits count from now.
    SearchLimits hit;
    if (mailbox_.take(hit)) {
        // A node limit counts the nodes of the move, not those searched while pondering.
        if (hit.names(LimitNodes)) hit.nodeLimit += int64_t(searchedNodes());
        restartClock(hit);
        if (stop.raised()) return false;
    }
    return true;
}

int Searcher::quiesce(int ply, int base, int alpha, int beta, int exactNode) {
    // 1. Limits and commands.
    if (!limitCheck()) return 0;

    // 2. The ply limit: the evaluation alone, not counted as a node.
    const int lazy = !exactNode;
    if (ply >= PLY_LIMIT) return evaluate(board, alpha, beta, lazy, pawnCache);

    // 3. The table entry is read after the evaluation: start loading it now.
    ++nodeCount;
    if (ply > selDepth) selDepth = ply;
    hashTable.prefetch(board.hashKey);

    // 4-5. Stand pat: the side to move may decline every capture.
    int stand = evaluate(board, alpha, beta, lazy, pawnCache);
    if (stand >= beta) return beta;
    int best = stand > alpha ? stand : alpha;

    // The captures and promotions (steps 7-9) are generated, scored and the first one picked
    // before the table is read: that needs nothing from the entry but its move, which changes
    // one score and the pick, and runs while the entry is still on its way from memory (few
    // quiescence probes hit, so the list is seldom made for nothing).
    MoveEntry* list = moveStack + base;
    const int count = generateCaptures(board, list);
    scoreCaptures(board, list, count, NO_MOVE);
    int first = pickFirstCapture(board, list, count, NO_MOVE);
    // The child of the move picked probes the table as well: its entry loads beside this
    // node's.
    Move loading = count > 0 && list[first].score >= 0 ? list[first].move : NO_MOVE;
    if (loading != NO_MOVE) hashTable.prefetch(keyAfterMove(board, loading));

    // 6. The table decides the node whatever depth it was stored with.
    Move hashMove = NO_MOVE;
    if (const std::optional<HashEntry> entry = hashTable.probe(board.hashKey)) {
        hashMove = entry->move;
        int cut = HashTable::cutoff(*entry, best, beta);
        if (cut != NO_CUTOFF) return cut;
    }

    // 7-9. Captures and promotions only; those the exchange evaluation condemns come last and
    // are never tried. The first is found by one scan and tried before the rest are sorted:
    // when it cuts off, the others' exchanges are never evaluated.
    if (count == 0) return best;
    if (hashMove != NO_MOVE) first = favourHashCapture(board, list, count, hashMove, first);
    if (list[first].score < 0) return best;

    // 10. The move loop, fail-hard. After a move that could not be made the next one is tried
    // whatever its score.
    bool sorted = false;
    for (int i = 0; i < count; ++i) {
        if (i == 1 && !sorted) sortCaptures(board, list, count, hashMove);
        Move m = list[i == 0 ? first : i].move;
        // Once the list is sorted, the next move's entry loads while this move is searched.
        const bool loaded = m == loading;
        if (i >= 1 && i + 1 < count && list[i + 1].score >= 0) {
            loading = list[i + 1].move;
            hashTable.prefetch(keyAfterMove(board, loading));
        }
        if (!makeMove(board, m)) {
            unmakeMove(board, m);
            continue;
        }
        if (!loaded) hashTable.prefetch(board.hashKey);
        int s = -quiesce(ply + 1, base + PLY_STRIDE, -beta, -best, exactNode);
        unmakeMove(board, m);
        if (s >= beta) return beta;
        if (s > best) best = s;
        if (i + 1 == count) break;
        if (i == 0) {
            // The sorted list starts with the move just tried.
            sortCaptures(board, list, count, hashMove);
            sorted = true;
        }
        if (list[i + 1].score < 0) break;
    }
    return best;
}
