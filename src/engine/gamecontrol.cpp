// Game control: a new game, recording game moves, taking them back and replaying them.
#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/chessboard.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"

#include <cstdlib>
#include <ctime>

namespace {

constexpr uint8_t startRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};

} // namespace

void ChessBoard::reserveHistoryRoom() {
    board.ensureUndoRoom(SEARCH_UNDO_ROOM);
    game.reserveRoom();
}

void ChessBoard::newGame() {
    // 1. An empty board, White to move.
    board.clear();

    // 2. Settings at their new-game values, the clocks last of all.
    bestMove = NO_MOVE;
    thinking = 0;
    searcher.timeControl.newGame();

    // 3. No moves played yet.
    game.clear();
    board.undoCount = 0;

    // 4. The start position.
    board.castleRights = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
    board.castling = standardCastling(chess960 != 0);
    board.fiftyCounter = 0;
    board.kingSquare[WHITE] = E1;
    board.kingSquare[BLACK] = E8;
    for (int file = 0; file < 8; ++file) {
        board.putPiece(squareOf(file, 0), WHITE, startRank[file]);
        board.putPiece(squareOf(file, 1), WHITE, PAWN);
        board.putPiece(squareOf(file, 6), BLACK, PAWN);
        board.putPiece(squareOf(file, 7), BLACK, startRank[file]);
    }
    board.gameStage = stageOfPhase(board.phase);
    board.hashKey = computeKey(board);

    // 5-8. Forget what earlier games taught the search, list the moves, empty the history.
    hashTable.clear();
    generateRootMoves();
    searcher.ordering.clear();
    reserveHistoryRoom();

    // 9-10.
    limits = newGameLimits();
}

void ChessBoard::playGameMove(Move move) {
    game.record(board.hashKey, move);
    bestMove = move;
    reserveHistoryRoom();
}

bool ChessBoard::undoMove() {
    // Only a move on the board can be undone; after a takeback the cursor may already be at
    // the start while the record still holds moves. The undone move is not kept for redo.
    if (!game.canUndo()) return false;
    stepBack(false);
    return true;
}

bool ChessBoard::takeBack() {
    // The move stays in the record, so redoMove can play it again.
    if (!game.canTakeBack()) return false;
    stepBack(true);
    return true;
}

void ChessBoard::stepBack(bool keepForRedo) {
    unmakeMove(board, game.stepBack(keepForRedo));
    generateRootMoves();
    bestMove = game.lastMove();
}

bool ChessBoard::redoMove() {
    if (!game.canRedo()) return false;
    const Move move = game.moveAtCursor();
    makeMove(board, move);
    game.redo(board.hashKey);
    reserveHistoryRoom();
    generateRootMoves();
    bestMove = move;
    return true;
}

int ChessBoard::startThinking() {
    go(limits);
    return 1;
}

SearchLimits ChessBoard::prepareThinking(const SearchLimits& goLimits) {
    // 1-2. Nothing chosen yet. Early in the game the book may answer, with a move checked to
    // be legal here; not in analysis or pondering, which want the search's view of the
    // position.
    searchMove = NO_MOVE;
    ponderMove = NO_MOVE;
    std::srand(unsigned(std::time(nullptr)));
    // Early in the game the book may answer, with a move checked to be legal here; not in
    // analysis or pondering, which want the search's view of the position.
    const bool unlimited = goLimits.mode == SearchMode::Ponder || goLimits.names(LimitInfinite) ||
                           settings.analyseMode;
    bookAnswer_ = NO_MOVE;
    if (bookEnabled && !unlimited && game.gameRecordLength < 20) bookAnswer_ = bookMove();
    // 5. The stop and the ponderhit of a search can come as soon as the caller returns: what
    // is left of the last one goes now, before the search could miss them. A book move is
    // played without search, and the stop is left as it is.
    if (bookAnswer_ == NO_MOVE) {
        stopSignal.clear();
        searcher.clearPostedLimits();
    }
    thinking = 1;
    // Pondering searches without a limit; the go's limits wait for the ponderhit.
    ponderLimits_ = goLimits;
    ponderLimits_.mode = SearchMode::Play;
    pondering_.store(goLimits.mode == SearchMode::Ponder, std::memory_order_relaxed);
    SearchLimits searched = goLimits;
    if (goLimits.mode == SearchMode::Ponder) searched.set(LimitInfinite, 0);
    return searched;
}

void ChessBoard::go(const SearchLimits& goLimits) {
    const SearchLimits searched = prepareThinking(goLimits);
    deliverMove(chooseMove(searched));
}

void ChessBoard::ponderHit() {
    if (!pondering_.exchange(false)) return;
    searcher.postLimits(ponderLimits_);
}

void ChessBoard::analyse() {
    chooseMove(prepareThinking(analysisLimits()));
    pondering_.store(false, std::memory_order_relaxed);
    finishSearch();
    thinking = 0;
}

SearchLimits analysisLimits() {
    SearchLimits endless = newGameLimits();
    endless.mode = SearchMode::Analyse;
    endless.set(LimitInfinite, 0);
    return endless;
}

void ChessBoard::setReporter(SearchReporter reporter) {
    reporter_ = std::move(reporter);
    if (reporter_)
        searcher.setReporter([this](const SearchReport& searched) { report(searched); });
    else
        searcher.setReporter(nullptr);
}

void ChessBoard::report(const SearchReport& searched) {
    if (!reporter_) return;
    // The search's variation can end in a move left over from a longer line of an earlier
    // iteration, which is no move of the position the line reaches there, or run on past a
    // position the rules have drawn; a GUI checks every move shown, so the line is shown only
    // as far as it can be played. The search keeps its own copy as it is.
    if (searched.kind != SearchReport::Kind::Iteration) {
        reporter_(searched);
        return;
    }
    SearchReport shown = searched;
    shown.pv.count = playableLineLength(board, game, shown.pv.moves, shown.pv.count);
    reporter_(shown);
}

SearchRoot ChessBoard::searchRoot(const SearchLimits& searchLimits) {
    SearchRoot root;
    root.position = board;
    root.repetitions = game.repetitionStack;
    root.repetitionCount = game.repetitionCount;
    root.restricted = searchLimits.searchMoveCount > 0;
    if (root.restricted) {
        for (uint32_t i = 0; i < searchLimits.searchMoveCount; ++i)
            root.moves[root.moveCount++] = searchLimits.searchMoves[i];
        return root;
    }
    generateRootMoves();
    MoveEntry legal[MAX_MOVES];
    const int count = keepLegalMoves(root.position, rootMoves, int(rootMoveCount), legal);
    for (int i = 0; i < count; ++i) root.moves[root.moveCount++] = legal[i].move;
    return root;
}

Move ChessBoard::chooseMove(const SearchLimits& searchLimits) {
    Move best = bookAnswer_;
    bookAnswer_ = NO_MOVE;

    // 3. The node count is per thinking, book move or not.
    searcher.nodeCount = 0;

    // 4. A book move is played without search and without report.
    if (best == NO_MOVE)
        best = team.search(searcher, searchRoot(searchLimits), searchLimits, settings);
    return best;
}

void ChessBoard::deliverMove(Move best) {
    pondering_.store(false, std::memory_order_relaxed);
    // 11. The move is played on the engine's own board and recorded in the game.
    MoveReport report;
    if (best != NO_MOVE) {
        makeMove(board, best);
        playGameMove(best);
        searchMove = best;
        ponderMove = legalReply(searcher.ponderMove);
        report.move = best;
        report.ponder = ponderMove;
    } else {
        MoveEntry list[MAX_MOVES], legal[MAX_MOVES];
        report.legalMoves =
            uint32_t(keepLegalMoves(board, list, generateMoves(board, list), legal));
        report.inCheck = isInCheck(board);
    }

    // 12. The front end shows the move; only then may commands change the position. The move
    // line goes out without waiting for the helpers; they stop before the think ends.
    if (moveReporter_) moveReporter_(report);
    team.finish();
    thinking = 0;
}

Move ChessBoard::legalReply(Move reply) {
    if (reply == NO_MOVE) return NO_MOVE;
    MoveEntry replies[MAX_MOVES];
    const uint32_t count = uint32_t(generateMoves(board, replies));
    const Move legal =
        findLegalMove(board, replies, count, moveFrom(reply), moveTo(reply), movePromotion(reply));
    return legal == reply ? reply : NO_MOVE;
}
