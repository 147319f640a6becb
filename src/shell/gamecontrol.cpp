// Game control: a new game, recording game moves, taking them back and replaying them.
#include "board/chessboard.h"
#include "board/makemove.h"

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
    limits.newGame();
    timeControl.newGame();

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
    limits.remaining[BLACK] = limits.remaining[WHITE] = float(limits.defaultClockMs);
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
