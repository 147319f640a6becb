#include <algorithm>

#include "board/makemove.h"
#include "eval/evaluate.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searcher.h"
#include "search/tablebase.h"

namespace {
// Pops the node's repetition entry on every way out of the node.
struct RepetitionPop {
    uint32_t& count;
    ~RepetitionPop() { --count; }
};

// How much deeper than the node a table result is stored (eighths of a ply).
constexpr int TABLE_RESULT_DEPTH = 6 * ONE_PLY;

constexpr int NULL_MOVE_MATERIAL = 400; // this little (a rook) or less and zugzwang looms

// The margin by which a quiet move would have to raise the evaluation to matter.
constexpr int futilityMargin(int depth) {
    return depth < 16 ? 200 : depth < 24 ? 500 : 975;
}
} // namespace

bool Searcher::tablebaseCut(int depth, int ply, int alpha, int beta, int& score) {
    const TablebaseUse& use = settings.tablebases;
    // A set-up position may leave a king to be taken; the tables know no position without one.
    if (board.castleRights != 0 || board.fiftyCounter != 0 || depth < use.probeDepth * ONE_PLY ||
        popCount(board.bbAllPiece) > use.pieces || !board.hasKing(WHITE) || !board.hasKing(BLACK))
        return false;
    const int wdl = probeWdl(board);
    if (wdl == TB_FAILED) return false;
    ++tbHits;
    const TablebaseScore result = tablebaseScore(wdl, ply, use.fiftyMoveRule);
    const Bound bound = Bound(result.bound);
    const bool decides = bound == BoundExact || (bound == BoundLower && result.score >= beta) ||
                         (bound == BoundUpper && result.score <= alpha);
    if (!decides) return false;
    // Exact whatever the depth: kept as if searched deeper than the search will reach here.
    hashTable.store(board.hashKey, NO_MOVE, bound, std::min(depth + TABLE_RESULT_DEPTH, 255),
                    result.score);
    score = result.score < alpha ? alpha : result.score > beta ? beta : result.score;
    return true;
}

int Searcher::alphaBeta(int depth, int base, int alpha, int beta, SearchPv& pv, int nullAllowed,
                        int ply) {
    // 1. Limits and commands.
    if (!limitCheck()) return 0;

    // 2. Every node entered counts, for the reports and the node limit.
    ++nodeCount;
    if (ply > selDepth) selDepth = ply;

    // The caller wrote this node's kind and check state into the record that leads here.
    const UndoRecord& arrival = board.undoStack[board.undoCount - 1];
    const int kind = arrival.nodeKind;
    const bool inCheck = arrival.checkFlag != 0;
    const Move previous = arrival.move;
    const int side = board.sideToMove;
    const uint64_t key = board.hashKey;

    // 3. The ply limit: the evaluation alone.
    if (ply >= PLY_LIMIT) return evaluate(board, alpha, beta, kind != NodePv, pawnCache);

    // 4. Fifty moves without a capture or pawn move: a draw.
    if (board.fiftyCounter > 99) return 0;

    // 5. Repetition: a position met before on the path or in the game since the last
    // irreversible move is a draw.
    const uint8_t irreversible =
        moveCaptured(previous) != NO_PIECE || movePiece(previous) == PAWN ? 1 : 0;
    RepetitionEntry* path = root_.repetitions.data();
    path[root_.repetitionCount] = RepetitionEntry{key, irreversible};
    ++root_.repetitionCount;
    RepetitionPop pop{root_.repetitionCount};
    if (!irreversible) {
        for (int i = int(root_.repetitionCount) - 2; i >= 0; --i) {
            if (path[i].key == key) return 0;
            if (path[i].irreversible) break;
        }
    }

    // 6. The table: a move to try first and, off the principal variation, a cutoff by an
    // entry searched at least as deep.
    Move hashMove = NO_MOVE;
    if (depth >= ONE_PLY && kind != NodePv) {
        if (const std::optional<HashEntry> entry = hashTable.probe(key)) {
            hashMove = entry->move;
            if (entry->depth() >= depth) {
                int cut = HashTable::cutoff(*entry, alpha, beta);
                if (cut != NO_CUTOFF) return cut;
            }
        }
    }

    // The endgame tables, right after a capture or pawn move: a result that decides the node.
    int tableScore = 0;
    if (irreversible && settings.tablebases.pieces > 0 &&
        tablebaseCut(depth, ply, alpha, beta, tableScore)) {
        pv.clear();
        return tableScore;
    }

    // 7. The buffer the children fill with their variations.
    SearchPv childPv;
    childPv.clear();

    // 8. The horizon: quiescence settles the captures, and the table remembers the result.
    if (depth < ONE_PLY) {
        pv.clear();
        int s = quiesce(ply, base, alpha, beta, inCheck || kind == NodePv);
        Bound bound = s >= beta ? BoundLower : s <= alpha ? BoundUpper : BoundExact;
        hashTable.store(key, NO_MOVE, bound, depth, s);
        return s;
    }

    // 9. Null move: if passing still holds beta, a real move will too. Not in check, not on
    // the principal variation, not twice in a row, and not with so little material that
    // zugzwang is likely.
    bool mateThreat = false;
    if (!inCheck && nullAllowed && board.gameStage <= 2 &&
        board.material[side] > NULL_MOVE_MATERIAL && kind != NodePv) {
        const int reduction = depth >= 49 ? 3 * ONE_PLY : 2 * ONE_PLY;
        makeNullMove(board);
        UndoRecord& passed = board.undoStack[board.undoCount - 1];
        passed.checkFlag = 0;
        passed.nodeKind = childKind(uint8_t(kind));
        int s = depth > reduction + ONE_PLY ? -alphaBeta(depth - reduction - ONE_PLY, base, -beta,
                                                         -beta + 1, childPv, 0, ply + 1)
                                            : -quiesce(ply, base, -beta, -beta + 1, 0);
        unmakeNullMove(board);
        if (s >= beta) {
            hashTable.store(key, NO_MOVE, BoundLower, depth, beta);
            return beta;
        }
        // Passing would get this side mated: its moves deserve a closer look.
        mateThreat = s <= -MATE_BOUND;
    }

    // 10. Internal iterative deepening: a principal-variation node without a table move
    // searches shallower first to find one.
    if (hashMove == NO_MOVE && depth > 3 * ONE_PLY && nullAllowed && kind == NodePv) {
        alphaBeta(depth - 2 * ONE_PLY, base, alpha, beta, childPv, 0, ply);
        const std::optional<HashEntry> entry = hashTable.probe(key);
        hashMove = entry ? entry->move : NO_MOVE;
    }

    // 11. Futility: near the horizon, a position far below alpha need not try quiet moves.
    bool futile = false;
    if (!inCheck && depth < 4 * ONE_PLY && kind != NodePv && board.gameStage <= 1)
        futile = evaluate(board, alpha, beta, 1, pawnCache) + futilityMargin(depth) <= alpha;

    // 12. The moves, best first by the ordering. Most cutoffs come on the first move, so the
    // move the ordering puts first is found by one scan and tried before the list is sorted.
    // The table's move is tried first: its child's entry starts loading now, while the moves
    // are generated and scored.
    if (hashMove != NO_MOVE) hashTable.prefetch(keyAfterMove(board, hashMove));
    MoveEntry* list = moveStack + base;
    const int count = generateNodeMoves(board, list, inCheck);
    ordering.scoreMoves(board, list, count, hashMove, ply);
    const int first = count > 0 ? pickFirstMove(board, list, count) : 0;

    // 13. The move loop: the first move with the full window, the others with a null window
    // (reduced first when late and quiet), re-searched when they turn out better.
    childPv.clear();
    int searched = 0;
    Move loading = hashMove; // the move whose child's table entry was last sent for
    Bound bound = BoundUpper;
    for (int i = 0; i < count; ++i) {
        // The sorted list starts with the move already tried.
        if (i == 1) sortMoves(board, list, count);
        const MoveEntry entry = list[i == 0 ? first : i];
        const Move m = entry.move;
        const bool tactical = moveCaptured(m) != NO_PIECE || movePromotion(m) != NO_PIECE;
        // A futile quiet move that neither checks nor is extended is pruned below once made.
        // From the third legal move on, only the count of tried moves would learn whether it
        // was legal, and no rule asks more of that count than "at least two": such a move is
        // decided without making it.
        if (futile && searched >= 2 && !tactical &&
            moveExtension(m, previous, side, false, mateThreat) == 0 &&
            !quietMoveGivesCheck(board, m)) {
            ++searched;
            continue;
        }
        // The child probes the table first thing: its entry starts loading before the move
        // is made. Once the list is sorted, the next move's entry loads while this move is
        // searched: a node that did not cut on its first move seldom cuts on its second.
        if (m != loading) hashTable.prefetch(keyAfterMove(board, m));
        if (i >= 1 && i + 1 < count) {
            loading = list[i + 1].move;
            hashTable.prefetch(keyAfterMove(board, loading));
        }
        if (!makeMove(board, m)) {
            unmakeMove(board, m);
            continue;
        }
        UndoRecord& made = board.undoStack[board.undoCount - 1];
        const bool givesCheck = isInCheck(board);
        made.checkFlag = givesCheck ? 1 : 0;
        const int ext = moveExtension(m, previous, side, givesCheck, mateThreat);

        if (futile && searched >= 1 && !givesCheck && ext == 0 && !tactical) {
            ++searched;
            unmakeMove(board, m);
            continue;
        }

        const int childDepth = depth - ONE_PLY + ext;
        int s;
        if (searched == 0) {
            made.nodeKind = childKind(uint8_t(kind));
            s = -alphaBeta(childDepth, base + PLY_STRIDE, -beta, -alpha, childPv, 1, ply + 1);
        } else {
            if (depth >= 3 * ONE_PLY && !givesCheck && ext == 0 && searched >= 2 &&
                kind != NodePv && !tactical && !isKillerScore(entry.score)) {
                made.nodeKind = childKind(uint8_t(kind));
                s = -alphaBeta(depth - 2 * ONE_PLY, base + PLY_STRIDE, -alpha - 1, -alpha, childPv,
                               1, ply + 1);
            } else {
                s = alpha + 1;
            }
            if (s > alpha) {
                made.nodeKind = NodeCut;
                s = -alphaBeta(childDepth, base + PLY_STRIDE, -alpha - 1, -alpha, childPv, 1,
                               ply + 1);
            }
            if (s > alpha && s < beta) {
                made.nodeKind = NodePv;
                s = -alphaBeta(childDepth, base + PLY_STRIDE, -beta, -alpha, childPv, 1, ply + 1);
            }
        }
        ++searched;
        unmakeMove(board, m);

        if (s > alpha) {
            if (s >= beta) {
                hashTable.store(key, m, BoundLower, depth, beta);
                recordCutoff(m, entry.score, depth, ply, s);
                return beta;
            }
            bound = BoundExact;
            extendPv(pv, m, s, childPv);
            alpha = s;
        }
    }

    // 14. The node's result; its variation's first move goes to the table.
    if (searched > 0) {
        hashTable.store(key, pv.moves[0], bound, depth, alpha);
        return alpha;
    }

    // 15. No legal move: mated or stalemated.
    pv.count = 0;
    return inCheck ? ply - MATE_SCORE : 0;
}
