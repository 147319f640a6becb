// Attack, check and pin questions, each a fixed handful of table lookups.
#include "movegen/attackqueries.h"

#include "board/makemove.h"

bool isSquareAttacked(const BoardState& board, int s, int colour) {
    const Bitboard* pieces = board.bbPiece[colour];
    // A pawn of `colour` attacks s exactly when a pawn of the other colour on s would attack
    // the pawn's square; the step pieces are cheaper to ask than the sliders.
    if (pawnAttacks[colour ^ 1][s] & pieces[PAWN]) return true;
    if (knightAttacks[s] & pieces[KNIGHT]) return true;
    // The sliders' lines are looked along only when such a slider stands on one of them.
    const Bitboard diagonal = (pieces[BISHOP] | pieces[QUEEN]) & diagonalLines.v[s];
    // The first mask assumes an empty board, so it only shows that a slider shares a diagonal with
    // s. The second lookup uses the real occupancy and drops sliders with a piece in between.
    if (diagonal && (board.bishopAttacksFrom(s) & diagonal)) return true;
    const Bitboard straight = (pieces[ROOK] | pieces[QUEEN]) & straightLines.v[s];
    if (straight && (board.rookAttacksFrom(s) & straight)) return true;
    return (kingAttacks[s] & pieces[KING]) != 0;
}

bool isInCheck(const BoardState& board) {
    const int side = board.sideToMove;
    // The king test comes first because without a king there is no meaningful square to look up.
    return board.hasKing(side) && isSquareAttacked(board, board.kingSquare[side], side ^ 1);
}

// Works on copies of the piece sets and the occupancy, then looks outward from the enemy king, so
// the board is never changed and nothing has to be unmade.
bool quietMoveGivesCheck(const BoardState& board, Move move) {
    const int side = board.sideToMove;
    const int opp = side ^ 1;
    if (!board.hasKing(opp)) return false;
    const int k = board.kingSquare[opp];
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const Bitboard* mine = board.bbPiece[side];
    Bitboard pawns = mine[PAWN], knights = mine[KNIGHT], king = mine[KING];
    Bitboard diagonal = mine[BISHOP] | mine[QUEEN], straight = mine[ROOK] | mine[QUEEN];

    // The side's pieces and the occupancy as they stand after the move.
    Occupancy occ = board.occupancy();
    occ.toggle(from);
    // Toggling fills the target only because a quiet move lands on an empty square; on a capture
    // it would clear it.
    occ.toggle(to);
    const Bitboard step = bitMask[from] | bitMask[to];
    switch (movePiece(move)) {
    case PAWN:
        pawns ^= step;
        break;
    case KNIGHT:
        knights ^= step;
        break;
    case BISHOP:
        diagonal ^= step;
        break;
    case ROOK:
        straight ^= step;
        break;
    case QUEEN:
        // A queen counts in both slider sets, so both must follow her.
        diagonal ^= step;
        straight ^= step;
        break;
    default:
        king ^= step;
        break;
    }
    if (isCastle(move)) {
        const CastleRookMove rook = castleRook(board.castling, to);
        // Toggles also cope with Chess960 overlaps. With king f1 and rook g1 castling to g1 and
        // f1, each square is flipped twice and stays occupied.
        occ.toggle(rook.from);
        occ.toggle(rook.to);
        // With XOR, a rook whose start and end squares coincide cancels out and stays in the set.
        straight ^= bitMask[rook.from] ^ bitMask[rook.to];
    }
    return ((pawnAttacks[opp][k] & pawns) | (knightAttacks[k] & knights) |
            (occ.bishopAttacks(k) & diagonal) | (occ.rookAttacks(k) & straight) |
            (kingAttacks[k] & king)) != 0;
}

// Looks from the king with each piece's own attack pattern. Two bits set mean double check, which
// generateEvasions answers with king moves alone.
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
    // The line runs both ways from s up to the first piece, so king and slider must lie on
    // opposite sides. With king e1, s e4 and an enemy rook e8, both are seen if e2, e3 and e5 to
    // e7 are empty.
    return (line & board.bbPiece[colour][KING]) && (line & sliders);
}

bool cannotMate(const BoardState& board, int colour) {
    const uint8_t* count = board.pieceCount[colour];
    if (count[PAWN] || count[ROOK] || count[QUEEN]) return false;
    if (count[BISHOP] > 1 || count[KNIGHT] > 2) return false;
    // A bare king, a lone minor piece or two knights give true; bishop and knight give false.
    return !(count[KNIGHT] && count[BISHOP]);
}
