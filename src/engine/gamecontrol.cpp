// Game control: a new game, recording game moves, taking them back and replaying them.
#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/chessboard.h"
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
    clearOrderingTables();
    reserveHistoryRoom();

    // 9-10.
    onPositionSet();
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
    onPositionSet();
    onPositionChanged();
}

bool ChessBoard::redoMove() {
    if (!game.canRedo()) return false;
    const Move move = game.moveAtCursor();
    makeMove(board, move);
    game.redo(board.hashKey);
    reserveHistoryRoom();
    generateRootMoves();
    bestMove = move;
    onPositionSet();
    onPositionChanged();
    return true;
}

int ChessBoard::startThinking() {
    go(limits);
    return 1;
}

void ChessBoard::go(const SearchLimits& goLimits) {
    thinking = 1;
    std::srand(unsigned(std::time(nullptr)));
    // Pondering searches without a limit; the go's limits wait for the ponderhit.
    pondering_ = goLimits.mode == SearchMode::Ponder;
    holdMove_ = goLimits.mode != SearchMode::Play;
    ponderLimits_ = goLimits;
    ponderLimits_.mode = SearchMode::Play;
    SearchLimits searched = goLimits;
    if (pondering_) searched.set(LimitInfinite, 0);
    think(searched);
    holdMove_ = false;
    pondering_ = false;
}

uint32_t ChessBoard::clockBudget() const {
    return ::clockBudget(limits, settings.moveOverheadMs, board.sideToMove);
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
    for (uint32_t i = 0; i < rootMoveCount; ++i) {
        const Move m = rootMoves[i].move;
        if (makeMove(root.position, m)) root.moves[root.moveCount++] = m;
        unmakeMove(root.position, m);
    }
    return root;
}

void ChessBoard::think(const SearchLimits& searchLimits) {
    // 1. Nothing chosen yet.
    Move best = NO_MOVE;
    searchMove = NO_MOVE;
    ponderMove = NO_MOVE;
    onThinkStart();

    // 2. Early in the game the book may answer, with a move checked to be legal here; not
    // in analysis or pondering, which want the search's view of the position.
    if (bookEnabled && !settings.analyseMode && !searchLimits.names(LimitInfinite) &&
        game.gameRecordLength < 20)
        best = bookMove();

    // 3. The node count is per thinking, book move or not.
    searcher.nodeCount = 0;
    onSearchStart();

    // 4. A book move is played without search and without report.
    if (best == NO_MOVE)
        best = team.search(searcher, searchRoot(searchLimits), searchLimits, settings);
    // A held move waits for commands, which may change the table: the helpers stop first.
    if (holdMove_) team.finish();
    while (holdMove_ && waitForCommand()) {
    }

    // 11. The move is played on the engine's own board and recorded in the game.
    if (best != NO_MOVE) {
        makeMove(board, best);
        playGameMove(best);
        searchMove = best;
        ponderMove = legalReply(searcher.ponderMove);
    }

    // 12. The front end shows the move; only then may commands change the position.
    onBestMove();
    // The move line went out without waiting for the helpers; they stop before the engine
    // reads its next command.
    team.finish();
    onPositionChanged();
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

void ChessBoard::stopThinking() {
    if (thinking) stopSignal.raise();
    holdMove_ = false;
}

void ChessBoard::ponderHit() {
    if (!thinking || !pondering_) return;
    pondering_ = false;
    holdMove_ = false;
    // A node limit counts the nodes of the move, not those searched while pondering.
    SearchLimits hit = ponderLimits_;
    if (hit.names(LimitNodes)) hit.nodeLimit += int64_t(searcher.nodeCount);
    searcher.restartClock(hit);
}
