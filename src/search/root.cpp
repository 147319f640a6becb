#include <cstdint>

#include "board/makemove.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/searcher.h"

namespace {
constexpr int ASPIRATION_WINDOW = 40;

double microsSince(uint64_t counter) {
    return elapsedMicros(counter, highResolutionCounter());
}

// Whether a castling move is one the quiet generator would write here.
bool castlingFits(const BoardState& board, Move move) {
    MoveEntry castles[2];
    const int count = generateCastling(board, castles);
    for (int i = 0; i < count; ++i)
        if (castles[i].move == move) return true;
    return false;
}
} // namespace

bool Searcher::isMoveValid(Move move) const {
    const int side = board.sideToMove;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int piece = movePiece(move);
    const int captured = moveCaptured(move);

    // 1. The piece stands where the move starts.
    if (piece < PAWN || piece > KING || !(board.bbPiece[side][piece] & bitMask[from])) return false;

    // 2. En passant: an empty target with an enemy pawn behind it.
    if (isEnPassant(move)) {
        int behind = side == WHITE ? to - 8 : to + 8;
        return board.epFile != 0 && board.pieceAt[to] == NO_PIECE &&
               (board.bbPiece[side ^ 1][PAWN] & bitMask[behind]) != 0;
    }

    // 3. A slider's line to the target is open.
    if (piece == BISHOP && !(board.bishopAttacksFrom(from) & bitMask[to])) return false;
    if (piece == ROOK && !(board.rookAttacksFrom(from) & bitMask[to])) return false;
    if (piece == QUEEN && !(board.queenAttacksFrom(from) & bitMask[to])) return false;

    // 4. A double push passes over an empty square.
    if (isDoublePush(move) && board.pieceAt[(from + to) / 2] != NO_PIECE) return false;

    // 5-6. The target holds what the move says: nothing, or an enemy piece of its type.
    if (captured == NO_PIECE) {
        if (board.pieceAt[to] != NO_PIECE) return false;
        return !isCastle(move) || castlingFits(board, move);
    }
    return captured <= KING && (board.bbPiece[side ^ 1][captured] & bitMask[to]) != 0;
}

int Searcher::rootSearch(int depth, int alpha, int beta, SearchPv& pv, bool furtherLine,
                         Move preferred) {
    // 1. A fresh buffer for the children; the single-move flag is earned anew.
    SearchPv childPv;
    childPv.clear();
    if (!furtherLine) onlyOneMove = 0;

    // 2. The root's check state and kind, for whoever reads them from its record.
    const bool inCheck = isInCheck(board);
    if (board.undoCount > 0) {
        UndoRecord& arrival = board.undoStack[board.undoCount - 1];
        arrival.checkFlag = inCheck ? 1 : 0;
        arrival.nodeKind = NodePv;
    }
    // The last game move since the position was set up, for the recapture extension.
    const Move previous = board.undoCount > 0 ? board.undoStack[board.undoCount - 1].move : 0;
    const int side = board.sideToMove;
    const uint64_t key = board.hashKey;

    // 3. The root's moves at the bottom of the move stack.
    MoveEntry* list = moveStack;
    const int count = generateNodeMoves(board, list, inCheck);

    // 4. The table's move first; the root takes no cutoff from the table.
    // A further line's table move is the first line's, which it skips.
    const std::optional<HashEntry> entry = hashTable.probe(key);
    const Move first = furtherLine ? preferred : entry ? entry->move : NO_MOVE;
    orderMoves(list, count, first, 0);

    // 5. Every legal move: the first with the full window, the others with a null window and
    // a re-search when they beat alpha.
    int searched = 0;
    Bound bound = BoundUpper;
    rootProgress = RootProgress{uint32_t(depth / ONE_PLY), NO_MOVE, 0};
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        if (!root_.allows(m) || lines_.taken(m)) continue;
        if (!makeMove(board, m)) {
            unmakeMove(board, m);
            continue;
        }
        rootProgress.move = m;
        rootProgress.moveNumber = uint32_t(searched + 1);
        hashTable.prefetch(board.hashKey);
        // Once stopped, the loop still walks the remaining moves (the fallback of a search
        // stopped before its first iteration ended takes its move from such a walk), but
        // their searches return at once: they are not named as moves under search.
        if (pastFirstSecond_ && !stop.raised()) hooks.onRootMove(m, searched + 1);
        UndoRecord& made = board.undoStack[board.undoCount - 1];
        const bool givesCheck = isInCheck(board);
        made.checkFlag = givesCheck ? 1 : 0;
        const int childDepth =
            depth - ONE_PLY + moveExtension(m, previous, side, givesCheck, false);
        int s;
        if (searched == 0) {
            made.nodeKind = NodePv;
            s = -alphaBeta(childDepth, PLY_STRIDE, -beta, -alpha, childPv, 1, 1);
        } else {
            made.nodeKind = NodeCut;
            s = -alphaBeta(childDepth, PLY_STRIDE, -alpha - 1, -alpha, childPv, 1, 1);
            if (alpha < s && s < beta) {
                made.nodeKind = NodePv;
                s = -alphaBeta(childDepth, PLY_STRIDE, -beta, -alpha, childPv, 1, 1);
            }
        }
        ++searched;
        unmakeMove(board, m);

        if (s > alpha) {
            if (s >= beta) {
                if (!furtherLine) hashTable.store(key, m, BoundLower, depth, beta);
                recordCutoff(m, list[i].score, depth, 0, s);
                return beta;
            }
            bound = BoundExact;
            extendPv(pv, m, s, childPv);
            alpha = s;
        }
    }

    // 6. The root's result, remembered with its best move for the next iteration.
    if (searched > 0) {
        if (furtherLine) return alpha;
        onlyOneMove = searched == 1 ? 1 : 0;
        hashTable.store(key, pv.moves[0], bound, depth, alpha);
        return alpha;
    }

    // 7. No legal move: mated or stalemated. The empty variation still carries the score,
    // for the report.
    const int result = inCheck ? -MATE_SCORE : 0;
    pv.clear();
    pv.scores[0] = int16_t(result);
    return result;
}

// Writes the last iteration's variation into the table, each move with the depth it will be
// searched to next, so that the coming iteration finds its moves first all along the line.
void Searcher::replayPrincipalVariation(const SearchPv& pv, int iteration) {
    uint32_t made = 0;
    for (; made < pv.count; ++made) {
        Move m = pv.moves[made];
        if (!isMoveValid(m)) break;
        hashTable.store(board.hashKey, m, BoundExact, ONE_PLY * iteration - ONE_PLY * int(made),
                        pv.scores[made]);
        makeMove(board, m);
    }
    while (made > 0) {
        --made;
        unmakeMove(board, pv.moves[made]);
    }
}

uint32_t Searcher::deepestIteration() {
    uint32_t deepest = timeControl.start(limits, settings.moveOverheadMs, rootSide_);
    if (weaker_ && strength_.depth < deepest) deepest = strength_.depth;
    // A mate in N moves lies 2N - 1 plies deep.
    if (limits.mateMoves > 0 && 2 * limits.mateMoves - 1 < deepest)
        deepest = 2 * limits.mateMoves - 1;
    return deepest;
}

bool Searcher::mateFound(int score) const {
    return limits.mateMoves > 0 && score >= MATE_BOUND &&
           movesToMate(score) <= int(limits.mateMoves);
}

void Searcher::restartClock(const SearchLimits& searchLimits) {
    limits = searchLimits;
    deepest_ = deepestIteration();
    clockRestarted_ = true;
    if (iteration_ > deepest_) stop.raise();
}

uint32_t Searcher::searchFurtherLines(int iteration, const SearchPv& first, uint32_t wanted) {
    // Line k searches the root without the first moves of lines 1..k-1; the full window
    // makes its score exact, as a line shown beside the best must be. Each line is searched
    // into its slot once the slot's move of the last iteration is read.
    lines_[0] = first;
    lines_.take(first.moves[0]);
    uint32_t count = 1;
    while (count < wanted) {
        SearchPv& line = lines_[count];
        const Move preferred = count < lines_.count() ? line.moves[0] : NO_MOVE;
        line.clear();
        rootSearch(ONE_PLY * iteration, -INFINITE_SCORE, INFINITE_SCORE, line, true, preferred);
        if (stop.raised() || line.count == 0) break;
        lines_.take(line.moves[0]);
        ++count;
    }
    lines_.finishIteration(count);
    return count;
}

void Searcher::reportFirstLine(int iteration, const SearchPv& pv, double elapsedMicros) {
    // A GUI that asked for lines reads them numbered, also where the root has one move only.
    if (settings.multiPv > 1)
        hooks.onSearchLine(iteration, 1, pv, nodeCount, elapsedMicros);
    else
        hooks.onSearchInfo(iteration, pv, nodeCount, elapsedMicros);
}

void Searcher::reportLines(int iteration, uint32_t count, double elapsedMicros) {
    // A weaker player finds lines for its choice that the GUI did not ask to see.
    if (settings.multiPv == 1) {
        reportFirstLine(iteration, lines_[0], elapsedMicros);
        return;
    }
    if (count > settings.multiPv) count = settings.multiPv;
    for (uint32_t i = 0; i < count; ++i)
        hooks.onSearchLine(iteration, int(i + 1), lines_[i], nodeCount, elapsedMicros);
}

namespace {
// The variation's second move: the opponent's expected reply, for pondering.
Move expectedReply(const SearchPv& pv) {
    return pv.count > 1 ? pv.moves[1] : NO_MOVE;
}
} // namespace

void Searcher::startFrom(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                         const SearchSettings& searchSettings) {
    root_ = searchRoot;
    limits = searchLimits;
    settings = searchSettings;
    ordering.clear();
    timeControl.nodesSincePoll = 0;
    rootSide_ = board.sideToMove;
    searchStarted_ = progressReported_ = highResolutionCounter();
    pastFirstSecond_ = false;
    clockRestarted_ = false;
    lines_.clear();
}

Move Searcher::search(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                      const SearchSettings& searchSettings) {
    SearchPv pv;
    pv.clear();
    Move best = NO_MOVE;
    double totalTime = 0;
    double clockTime = 0; // what the time control has used: since the ponderhit, if any

    // 5. Every search starts with fresh ordering tables and no stop.
    startFrom(searchRoot, searchLimits, searchSettings);
    stop.clear();
    ponderMove = NO_MOVE;
    // As many lines as asked for, as far as the root has moves for them; a mated or
    // stalemated root has its one report.
    weaker_ = settings.limitStrength && limits.mode != SearchMode::Analyse && !settings.analyseMode;
    if (weaker_) strength_ = strengthPlan(settings.elo);
    const uint32_t asked =
        weaker_ && strength_.lines > settings.multiPv ? strength_.lines : settings.multiPv;
    const uint32_t wantedLines = asked < root_.moveCount ? asked
                                 : root_.moveCount > 0   ? root_.moveCount
                                                         : 1;

    // 6. The limits of the mode: how deep, how long.
    deepest_ = deepestIteration();

    // 7. The first iteration searches one ply with the full window.
    uint32_t d = 1;
    int alpha = -INFINITE_SCORE;
    int beta = INFINITE_SCORE;
    int lastScore = 0;
    int mateCount = 0;
    bool failed = false;
    bool noLegalMove = false;

    // 8. Iterative deepening with an aspiration window around the last score.
    while (!stop.raised()) {
        if (d > 1 && !failed) {
            // The other lines first, so that the root's entry ends with the first line's move.
            for (uint32_t k = lines_.count(); k-- > 1;) replayPrincipalVariation(lines_[k], int(d));
            replayPrincipalVariation(pv, int(d));
        }

        pv.clear();
        iteration_ = d;
        selDepth = 0;
        const uint64_t started = highResolutionCounter();
        const int s = rootSearch(int(ONE_PLY * d), alpha, beta, pv);
        // The further lines of an iteration whose first line stands, inside its window and
        // not interrupted; a stop among them still leaves the first line and those found.
        uint32_t linesFound = 0;
        if (wantedLines > 1 && !stop.raised() && alpha < s && s < beta)
            linesFound = searchFurtherLines(int(d), pv, wantedLines);
        const double iterationTime = microsSince(started);
        totalTime += iterationTime;
        clockTime += iterationTime;
        // The clock of a ponderhit counts from the moment it came.
        if (clockRestarted_) {
            clockTime = microsSince(timeControl.searchStartCounter);
            clockRestarted_ = false;
        }

        if (linesFound > 0) {
            reportLines(int(d), linesFound, totalTime);
            pv = lines_[0];
        }
        // An interrupted iteration is not trusted, unless its first line was complete.
        if (stop.raised()) {
            if (linesFound > 0) {
                best = pv.moves[0];
                ponderMove = expectedReply(pv);
            }
            break;
        }

        const bool success = alpha < s && s < beta;
        if (success) {
            if (linesFound == 0) reportFirstLine(int(d), pv, totalTime);
            lastScore = s;
            alpha = s - ASPIRATION_WINDOW;
            beta = s + ASPIRATION_WINDOW;
            ++d;
            failed = false;
        } else {
            // Outside the window: the same depth again with the full window.
            alpha = -INFINITE_SCORE;
            beta = INFINITE_SCORE;
            failed = true;
        }

        if (deepest_ < d) stop.raise();
        // A weaker player's budget of nodes ends the search between iterations, so that its
        // lines stay whole.
        if (success && weaker_ && int64_t(nodeCount) >= strength_.nodes) stop.raise();
        // A mated or stalemated root has nothing more to show; a sought mate is found.
        if (success && pv.count == 0) noLegalMove = true;
        if (success && (noLegalMove || mateFound(s))) stop.raise();

        // One legal move needs no thought on the clock. A failed iteration has no variation to
        // take it from (a ponderhit can bring the clock in late, after such an iteration):
        // the last completed one's move stands then.
        if (limits.names(LimitClock) && onlyOneMove) {
            if (pv.moves[0] != NO_MOVE) {
                best = pv.moves[0];
                ponderMove = expectedReply(pv);
            }
            stop.raise();
        }
        if (timeControl.iterationEnds(limits, success, lastScore, mateCount, d, clockTime,
                                      iterationTime))
            stop.raise();

        if (success) {
            best = pv.moves[0];
            ponderMove = expectedReply(pv);
        }
    }

    // 9. A search limited by a depth alone trusts even its interrupted last iteration. An
    // iteration stopped before any root move beat its aspiration window has no move, though;
    // past the second iteration the last completed one's move stands then, instead of none.
    if (limits.depthAlone() && (pv.moves[0] != NO_MOVE || d <= 2)) {
        best = pv.moves[0];
        ponderMove = expectedReply(pv);
    }

    // 10. A search stopped before any iteration delivered a move still plays one: with
    // the stop set, one more root search gives the first legal move in ordering order.
    if (d <= 2 && best == NO_MOVE && !noLegalMove) {
        pv.clear();
        const uint64_t started = highResolutionCounter();
        rootSearch(ONE_PLY, -INFINITE_SCORE, INFINITE_SCORE, pv);
        totalTime += microsSince(started);
        reportFirstLine(1, pv, totalTime);
        best = pv.moves[0];
        ponderMove = NO_MOVE;
    }

    return weaker_ ? weakerChoice(best) : best;
}

Move Searcher::weakerChoice(Move best) {
    if (lines_.count() < 2 || best == NO_MOVE || lines_[0].moves[0] != best) return best;
    int scores[MAX_LINES];
    for (uint32_t i = 0; i < lines_.count(); ++i) scores[i] = lines_[i].scores[0];
    const uint32_t chosen =
        chooseStrengthLine(strength_, scores, lines_.count(), strengthRandom.next());
    if (chosen == 0) return best;
    ponderMove = expectedReply(lines_[chosen]);
    return lines_[chosen].moves[0];
}
