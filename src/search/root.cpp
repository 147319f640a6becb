#include <cstdint>

#include "board/makemove.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "search/clock.h"
#include "search/helperdepths.h"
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

    // 5-6. The target holds what the move says: nothing, or an enemy piece of its type. A
    // Chess960 castling may end where its king or rook stands: the generator is asked.
    if (isCastle(move)) return castlingFits(board, move);
    if (captured == NO_PIECE) return board.pieceAt[to] == NO_PIECE;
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
    RootProgress progress{uint32_t(depth / ONE_PLY), NO_MOVE, 0};
    snapshot_.setRoot(progress);
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        if (!root_.allows(m) || lines_.taken(m)) continue;
        if (!makeMove(board, m)) {
            unmakeMove(board, m);
            continue;
        }
        progress.move = m;
        progress.moveNumber = uint32_t(searched + 1);
        snapshot_.setRoot(progress);
        hashTable.prefetch(board.hashKey);
        // Once stopped, the loop still walks the remaining moves (the fallback of a search
        // stopped before its first iteration ended takes its move from such a walk), but
        // their searches return at once: they are not named as moves under search.
        if (progress_.pastFirstSecond && outlets_.reporter && !stop.raised()) {
            SearchReport report;
            report.kind = SearchReport::Kind::RootMove;
            report.depth = depth / ONE_PLY;
            report.move = m;
            report.moveNumber = searched + 1;
            outlets_.reporter(report);
        }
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

void Searcher::reportLine(int iteration, int line, const SearchPv& pv, double elapsedMicros) {
    if (!outlets_.reporter) return;
    SearchReport report;
    report.depth = iteration;
    report.selDepth = selDepth;
    report.line = line;
    report.score = pv.scores[0];
    report.nodes = searchedNodes();
    report.elapsedMicros = elapsedMicros;
    report.nps = reportedSpeed(report.nodes, elapsedMicros);
    report.hashfull = hashTable.permilleUsed();
    report.pv = shownLine(pv);
    report.score = report.pv.scores[0];
    report.tablebases = settings.tablebases.pieces > 0;
    report.tbHits = searchedTbHits();
    report.wdl = reportedChances(report.score);
    outlets_.reporter(report);
}

void Searcher::reportFirstLine(int iteration, const SearchPv& pv, double elapsedMicros) {
    // A GUI that asked for lines reads them numbered, also where the root has one move only.
    reportLine(iteration, settings.multiPv > 1 ? 1 : 0, pv, elapsedMicros);
}

void Searcher::reportLines(int iteration, uint32_t count, double elapsedMicros) {
    // A weaker player finds lines for its choice that the GUI did not ask to see.
    if (settings.multiPv == 1) {
        reportFirstLine(iteration, lines_[0], elapsedMicros);
        return;
    }
    if (count > settings.multiPv) count = settings.multiPv;
    for (uint32_t i = 0; i < count; ++i)
        reportLine(iteration, int(i + 1), lines_[i], elapsedMicros);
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
    progress_.started = progress_.reported = highResolutionCounter();
    snapshot_.setStarted(progress_.started);
    snapshot_.setNodes(0);
    snapshot_.setRoot(RootProgress{});
    progress_.pastFirstSecond = false;
    clockRestarted_ = false;
    lines_.clear();
    tbHits = 0;
    rootInTables = false;
    if (settings.tablebases.pieces > 0) rankRootByTables();
}

void Searcher::rankRootByTables() {
    // A repetition since the last capture or pawn move: the win must make progress now, so
    // the moves are ranked by their distance to zeroing, not all wins alike.
    bool hasRepeated = false;
    const RepetitionEntry* game = root_.repetitions.data();
    for (int i = int(root_.repetitionCount) - 1; i > 0 && !hasRepeated; --i) {
        for (int j = i - 1; j >= 0; --j) {
            if (game[j].key == game[i].key) hasRepeated = true;
            if (game[j].irreversible || hasRepeated) break;
        }
        if (game[i].irreversible) break;
    }
    if (!rankRootMoves(board, root_.moves, root_.moveCount, hasRepeated,
                       settings.tablebases.fiftyMoveRule, tablebaseRoot))
        return;
    rootInTables = true;
    root_.moveCount = tablebaseRoot.moveCount;
    for (uint32_t i = 0; i < tablebaseRoot.moveCount; ++i) root_.moves[i] = tablebaseRoot.best[i];
    root_.restricted = true;
}

WdlChances Searcher::reportedChances(int score) const {
    // A root the tables hold has its exact result, whatever the search has seen so far.
    if (rootInTables && score > -MATE_BOUND && score < MATE_BOUND) {
        const int result = tablebaseRoot.result;
        return result > 0   ? WdlChances{1000, 0, 0}
               : result < 0 ? WdlChances{0, 0, 1000}
                            : WdlChances{0, 1000, 0};
    }
    return wdlChances(score, wdlMaterial(root_.position));
}

SearchPv Searcher::shownLine(const SearchPv& pv) const {
    if (!rootInTables || pv.scores[0] >= MATE_BOUND || pv.scores[0] <= -MATE_BOUND) return pv;
    SearchPv shown = pv;
    shown.scores[0] = int16_t(tablebaseRoot.score);
    return shown;
}

Move Searcher::search(const SearchRoot& searchRoot, const SearchLimits& searchLimits,
                      const SearchSettings& searchSettings) {
    // 5. Every search starts with fresh ordering tables; the stop is cleared by whoever
    // starts it, before a stop could be raised for it.
    role_.helper = false;
    role_.team = nullptr;
    startFrom(searchRoot, searchLimits, searchSettings);
    weaker_ = settings.limitStrength && limits.mode != SearchMode::Analyse && !settings.analyseMode;
    if (weaker_) strength_ = strengthPlan(settings.elo);
    return iterate();
}

void Searcher::helpSearch(const SearchRoot& searchRoot, uint32_t helperIndex,
                          const TablebaseUse& tables, TeamCounts& team) {
    SearchLimits untilStopped = newGameLimits();
    untilStopped.mode = SearchMode::Analyse;
    untilStopped.set(LimitInfinite, 0);
    role_.helper = true;
    role_.index = helperIndex;
    role_.team = &team;
    role_.helpers = nullptr;
    SearchSettings helping;
    helping.tablebases = tables;
    startFrom(searchRoot, untilStopped, helping);
    weaker_ = false;
    nodeCount = 0;
    role_.counted = {};
    // The team's counts are all a helper's polls keep up to date.
    timeControl.pollInterval = HELPER_POLL_INTERVAL;
    iterate();
    shareCounts();
}

Move Searcher::iterate() {
    SearchPv pv;
    pv.clear();
    Move best = NO_MOVE;
    double totalTime = 0;
    double clockTime = 0; // what the time control has used: since the ponderhit, if any
    ponderMove = NO_MOVE;
    // As many lines as asked for, as far as the root has moves for them; a mated or
    // stalemated root has its one report.
    const uint32_t asked =
        weaker_ && strength_.lines > settings.multiPv ? strength_.lines : settings.multiPv;
    const uint32_t wantedLines = asked < root_.moveCount ? asked
                                 : root_.moveCount > 0   ? root_.moveCount
                                                         : 1;

    // 6. The limits of the mode: how deep, how long. The clock of a go runs from the moment
    // the command arrived, when the caller says when that was: the time the search thread
    // took to get a processor is the clock's too.
    deepest_ = deepestIteration();
    if (clockFrom_ != 0 && !role_.helper) {
        timeControl.searchStartCounter = clockFrom_;
        clockTime = microsSince(clockFrom_);
    }
    clockFrom_ = 0;

    // 7. The first iteration searches one ply with the full window.
    uint32_t d = 1;
    int alpha = -INFINITE_SCORE;
    int beta = INFINITE_SCORE;
    int lastScore = 0;
    int mateCount = 0;
    bool failed = false;
    bool noLegalMove = false;
    int linesIteration = 0; // the iteration the lines of lines_ come from

    // 8. Iterative deepening with an aspiration window around the last score. A helper goes
    // no deeper than the limits allow and passes over the depths of its pattern.
    while (!stop.raised()) {
        if (role_.helper && d > deepest_) break;
        if (role_.helper && helperSkips(role_.index, d)) {
            ++d;
            continue;
        }
        if (!role_.helper && d > 1 && !failed) {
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
            linesIteration = int(d);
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

        // The main searcher's end is every thread's; a helper only ends its own part.
        if (role_.helper && (deepest_ < d || (success && pv.count == 0))) break;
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

    if (role_.helper) return NO_MOVE;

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

    return weaker_ ? weakerChoice(best, linesIteration, totalTime) : best;
}

Move Searcher::weakerChoice(Move best, int iteration, double elapsedMicros) {
    if (lines_.count() < 2 || best == NO_MOVE || lines_[0].moves[0] != best) return best;
    int scores[MAX_LINES];
    for (uint32_t i = 0; i < lines_.count(); ++i) scores[i] = lines_[i].scores[0];
    const uint32_t chosen =
        chooseStrengthLine(strength_, scores, lines_.count(), strengthRandom.next());
    if (chosen == 0) return best;
    // GUIs and match runners show the last line reported as the one the move comes from:
    // the line played is reported again, first, as it was found.
    reportFirstLine(iteration, lines_[chosen], elapsedMicros);
    ponderMove = expectedReply(lines_[chosen]);
    return lines_[chosen].moves[0];
}
