// The engine's position from the outside: a FEN, coordinate moves and SAN from a GUI or a
// file, and the legal-move list of the root.
#include "board/fen.h"
#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/chessboard.h"
#include "movegen/movegen.h"

int ChessBoard::setupFromFen(const char* text) {
    FenFields fields;
    if (!readFen(text, fields, chess960 != 0)) return 0;

    // 1. A fresh board, and nothing left of the previous game's history.
    board.clear();
    game.clear();
    bestMove = NO_MOVE;
    searcher.ordering.clear();

    // 2-3. The pieces, a1 first, and the fields after the board.
    placeFenPosition(board, fields);
    reserveHistoryRoom();

    // 4-7. List the moves, key the position.
    generateRootMoves();
    board.hashKey = computeKey(board);
    return 1;
}

bool ChessBoard::playCoordinateMove(const char* text) {
    // 1-3. Four coordinates and an optional lower-case promotion letter.
    int from, to, promotion;
    if (!readCoordinates(text, from, to, promotion)) return false;

    // 4-5. The first root move between those squares (with that promotion, if named).
    generateRootMoves();
    const Move move =
        findCoordinateMove(rootMoves, rootMoveCount, from, to, promotion, board.castling);
    if (move == NO_MOVE) return false;

    // 6-7. Play it if it is legal, and record it.
    if (!makeMove(board, move)) {
        unmakeMove(board, move);
        return false;
    }
    playGameMove(move);
    generateRootMoves();
    return true;
}

bool ChessBoard::playSanMove(const char* text) {
    Move move;
    if (!parseSan(text, move)) return false;
    makeMove(board, move); // parseSan takes only legal moves
    playGameMove(move);
    generateRootMoves();
    return true;
}

bool ChessBoard::parseSan(const char* text, Move& move) {
    generateRootMoves();
    return findSanMove(board, rootMoves, rootMoveCount, text, move);
}

Move ChessBoard::legalCoordinateMove(int from, int to, int promotion) {
    if (!board.castling.chess960) return legalRootMove(from, to, promotion);
    const Move move =
        findCoordinateMove(rootMoves, rootMoveCount, from, to, promotion, board.castling);
    if (move == NO_MOVE || movePromotion(move) != promotion) return NO_MOVE;
    const bool legal = makeMove(board, move) != 0;
    unmakeMove(board, move);
    return legal ? move : NO_MOVE;
}

Move ChessBoard::legalRootMove(int from, int to, int promotion) {
    return findLegalMove(board, rootMoves, rootMoveCount, from, to, promotion);
}

void ChessBoard::generateRootMoves() {
    rootMoveCount = uint32_t(generateMoves(board, rootMoves));
}
