// Game control: a new game, recording game moves, taking them back and replaying them.
#include "board/chessboard.h"
#include "board/makemove.h"

namespace {

constexpr uint8_t startRank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};

} // namespace

void ChessBoard::reserveHistoryRoom() {
    board.ensureUndoRoom(SEARCH_UNDO_ROOM);
    const size_t games = size_t(gameRecordLength) + 1;
    if (gameRecord.size() < games)
        gameRecord.resize(games > 2 * gameRecord.size() ? games : 2 * gameRecord.size(), NO_MOVE);
    const size_t positions = size_t(repetitionCount) + SEARCH_UNDO_ROOM;
    if (repetitionStack.size() < positions)
        repetitionStack.resize(positions > 2 * repetitionStack.size() ? positions
                                                                      : 2 * repetitionStack.size(),
                               RepetitionEntry{0, 0});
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
    gameRecordLength = 0;
    gameRecordCursor = 0;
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
    board.hashTable.clear();
    generateRootMoves();
    clearOrderingTables();
    repetitionCount = 0;
    reserveHistoryRoom();

    // 9-10.
    onPositionSet();
    limits.remaining[BLACK] = limits.remaining[WHITE] = float(limits.defaultClockMs);
}

void ChessBoard::playGameMove(Move move) {
    // The position reached, for repetition detection; a capture means no earlier position
    // can come back.
    repetitionStack[repetitionCount++] = RepetitionEntry{board.hashKey, moveCaptured(move) != 0};
    // A new move after a takeback drops the moves that could have been replayed.
    if (gameRecordCursor < gameRecordLength) gameRecordLength = gameRecordCursor;
    gameRecord[size_t(gameRecordLength)] = move;
    ++gameRecordLength;
    ++gameRecordCursor;
    bestMove = move;
    reserveHistoryRoom();
}

bool ChessBoard::undoMove() {
    // Only a move on the board can be undone; after a takeback the cursor may already be at
    // the start while the record still holds moves. The undone move is not kept for redo.
    if (gameRecordLength < 1 || gameRecordCursor < 1) return false;
    stepBack(false);
    return true;
}

bool ChessBoard::takeBack() {
    // The move stays in the record, so redoMove can play it again.
    if (gameRecordCursor < 1) return false;
    stepBack(true);
    return true;
}

void ChessBoard::stepBack(bool keepForRedo) {
    gameRecordCursor -= 1;
    if (!keepForRedo) gameRecordLength = gameRecordCursor;
    unmakeMove(board, gameRecord[size_t(gameRecordCursor)]);
    --repetitionCount;
    generateRootMoves();
    bestMove = gameRecordCursor > 0 ? gameRecord[size_t(gameRecordCursor - 1)] : NO_MOVE;
    onPositionSet();
    onPositionChanged();
}

bool ChessBoard::redoMove() {
    if (gameRecordCursor >= gameRecordLength) return false;
    const Move move = gameRecord[size_t(gameRecordCursor)];
    makeMove(board, move);
    repetitionStack[repetitionCount++] = RepetitionEntry{board.hashKey, moveCaptured(move) != 0};
    ++gameRecordCursor;
    reserveHistoryRoom();
    generateRootMoves();
    bestMove = move;
    onPositionSet();
    onPositionChanged();
    return true;
}
