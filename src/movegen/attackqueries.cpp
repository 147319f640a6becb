// Attack, check and pin questions, each a fixed handful of table lookups.
#include "movegen/attackqueries.h"

bool isSquareAttacked(const BoardState& board, int s, int colour) {
    const Bitboard* pieces = board.bbPiece[colour];
    // A pawn of `colour` attacks s exactly when a pawn of the other colour on s would attack
    // the pawn's square; the step pieces are cheaper to ask than the sliders.
    if (pawnAttacks[colour ^ 1][s] & pieces[PAWN]) return true;
    if (knightAttacks[s] & pieces[KNIGHT]) return true;
    if (board.bishopAttacksFrom(s) & (pieces[BISHOP] | pieces[QUEEN])) return true;
    if (board.rookAttacksFrom(s) & (pieces[ROOK] | pieces[QUEEN])) return true;
    return (kingAttacks[s] & pieces[KING]) != 0;
}

bool isInCheck(const BoardState& board) {
    const int side = board.sideToMove;
    return board.hasKing(side) && isSquareAttacked(board, board.kingSquare[side], side ^ 1);
}

Bitboard checkers(const BoardState& board) {
    const int side = board.sideToMove;
    if (!board.hasKing(side)) return 0;
    const int k = board.kingSquare[side];
    const Bitboard* enemy = board.bbPiece[side ^ 1];
    return (pawnAttacks[side][k] & enemy[PAWN]) | (knightAttacks[k] & enemy[KNIGHT]) |
           (board.rookAttacksFrom(k) & (enemy[ROOK] | enemy[QUEEN])) |
           (board.bishopAttacksFrom(k) & (enemy[BISHOP] | enemy[QUEEN]));
}

bool isOnKingLine(const BoardState& board, int s, int colour) {
    if (!board.hasKing(colour)) return false;
    const int d = direction[s][board.kingSquare[colour]];
    const Bitboard* enemy = board.bbPiece[colour ^ 1];
    Bitboard line;
    Bitboard sliders;
    switch (d) {
    case DirNorth:
    case DirSouth:
        line = board.fileLookup(s);
        sliders = enemy[ROOK] | enemy[QUEEN];
        break;
    case DirEast:
    case DirWest:
        line = board.rankLookup(s);
        sliders = enemy[ROOK] | enemy[QUEEN];
        break;
    case DirNorthEast:
    case DirSouthWest:
        line = board.diag45RLookup(s);
        sliders = enemy[BISHOP] | enemy[QUEEN];
        break;
    case DirSouthEast:
    case DirNorthWest:
        line = board.diag45LLookup(s);
        sliders = enemy[BISHOP] | enemy[QUEEN];
        break;
    default:
        return false;
    }
    return (line & board.bbPiece[colour][KING]) && (line & sliders);
}

bool cannotMate(const BoardState& board, int colour) {
    const uint8_t* count = board.pieceCount[colour];
    if (count[PAWN] || count[ROOK] || count[QUEEN]) return false;
    if (count[BISHOP] > 1 || count[KNIGHT] > 2) return false;
    return !(count[KNIGHT] && count[BISHOP]);
}
