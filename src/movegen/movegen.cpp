// Pseudo-legal move generation. Every list comes out in one fixed order (piece kinds in a fixed
// sequence, each kind's pieces and their targets by increasing square), because the search's
// move ordering and the divide output build on it.
#include "movegen/movegen.h"

#include "board/makemove.h"
#include "movegen/attackqueries.h"

namespace {

constexpr Bitboard RANK_1 = 0x00000000000000FFull;
constexpr Bitboard RANK_2 = 0x000000000000FF00ull;
constexpr Bitboard RANK_7 = 0x00FF000000000000ull;
constexpr Bitboard RANK_8 = 0xFF00000000000000ull;

// Promotion pieces in the order every generator writes them.
constexpr int promotionOrder[4] = {QUEEN, ROOK, KNIGHT, BISHOP};

inline MoveEntry* addTargets(MoveEntry* out, const BoardState& board, int from, int piece,
                             Bitboard targets) {
    const Move base = makeMoveWord(from, 0, piece);
    while (targets) {
        const int to = popLowestBit(targets);
        (out++)->move = base | Move(to) << 6 | Move(board.pieceAt[to]) << 15;
    }
    return out;
}

inline MoveEntry* addQuietTargets(MoveEntry* out, int from, int piece, Bitboard targets) {
    const Move base = makeMoveWord(from, 0, piece);
    while (targets) (out++)->move = base | Move(popLowestBit(targets)) << 6;
    return out;
}

inline MoveEntry* addPromotions(MoveEntry* out, int from, int to, int captured) {
    for (int promo : promotionOrder) (out++)->move = makeMoveWord(from, to, PAWN, captured, promo);
    return out;
}

// All squares the pieces of one kind reach, written piece by piece. A piece none of whose
// empty-board lines (`linesOf`) meets the mask reaches none of it: its attacks are not asked.
template <int Piece, typename Lines, typename Targets>
inline MoveEntry* addPieceMoves(MoveEntry* out, const BoardState& board, int side, Bitboard mask,
                                Lines linesOf, Targets targetsOf) {
    for (Bitboard pieces = board.bbPiece[side][Piece]; pieces;) {
        const int s = popLowestBit(pieces);
        if (linesOf(s) & mask) out = addTargets(out, board, s, Piece, targetsOf(s) & mask);
    }
    return out;
}

// Knights, bishops, rooks and queens with their targets restricted to `mask`.
inline MoveEntry* addOfficerMoves(MoveEntry* out, const BoardState& board, int side,
                                  Bitboard mask) {
    const auto knightReach = [](int s) { return knightAttacks[s]; };
    out = addPieceMoves<KNIGHT>(out, board, side, mask, knightReach, knightReach);
    out = addPieceMoves<BISHOP>(
        out, board, side, mask, [](int s) { return diagonalLines.v[s]; },
        [&board](int s) { return board.bishopAttacksFrom(s); });
    out = addPieceMoves<ROOK>(
        out, board, side, mask, [](int s) { return straightLines.v[s]; },
        [&board](int s) { return board.rookAttacksFrom(s); });
    out = addPieceMoves<QUEEN>(
        out, board, side, mask, [](int s) { return diagonalLines.v[s] | straightLines.v[s]; },
        [&board](int s) { return board.queenAttacksFrom(s); });
    return out;
}

inline MoveEntry* addQuietOfficerMoves(MoveEntry* out, const BoardState& board, int side,
                                       Bitboard empty) {
    for (Bitboard b = board.bbPiece[side][KNIGHT]; b;) {
        const int s = popLowestBit(b);
        out = addQuietTargets(out, s, KNIGHT, knightAttacks[s] & empty);
    }
    for (Bitboard b = board.bbPiece[side][BISHOP]; b;) {
        const int s = popLowestBit(b);
        out = addQuietTargets(out, s, BISHOP, board.bishopAttacksFrom(s) & empty);
    }
    for (Bitboard b = board.bbPiece[side][ROOK]; b;) {
        const int s = popLowestBit(b);
        out = addQuietTargets(out, s, ROOK, board.rookAttacksFrom(s) & empty);
    }
    for (Bitboard b = board.bbPiece[side][QUEEN]; b;) {
        const int s = popLowestBit(b);
        out = addQuietTargets(out, s, QUEEN, board.queenAttacksFrom(s) & empty);
    }
    return out;
}

// An en-passant capture onto `target` is only written when the square is empty and the enemy
// pawn really stands beside it. After a double push that always holds; a set-up position may
// name an en-passant file without such a pawn, and capturing a pawn that is not there would
// corrupt the board.
inline bool enPassantPossible(const BoardState& board, int side, int target) {
    const int victim = side == WHITE ? target - 8 : target + 8;
    return !(board.bbAllPiece & bitMask[target]) &&
           (board.bbPiece[side ^ 1][PAWN] & bitMask[victim]);
}

inline MoveEntry* addEnPassant(MoveEntry* out, const BoardState& board, int side, int target) {
    if (!enPassantPossible(board, side, target)) return out;
    for (Bitboard b = pawnAttacks[side ^ 1][target] & board.bbPiece[side][PAWN]; b;)
        (out++)->move = makeMoveWord(popLowestBit(b), target, PAWN, PAWN, 0, MoveEnPassant);
    return out;
}

MoveEntry* addPawnCaptures(MoveEntry* out, const BoardState& board, int side) {
    const Bitboard pawns = board.bbPiece[side][PAWN];
    const Bitboard enemy = board.bbColorPiece[side ^ 1];
    const Bitboard empty = ~board.bbAllPiece;
    const Bitboard lastRank = side == WHITE ? RANK_8 : RANK_1;
    const int forward = side == WHITE ? 8 : -8;

    // Promotions without capture, by increasing target square.
    Bitboard pushes =
        side == WHITE ? ((pawns & RANK_7) << 8) & empty : ((pawns & RANK_2) >> 8) & empty;
    while (pushes) {
        const int to = popLowestBit(pushes);
        out = addPromotions(out, to - forward, to, NO_PIECE);
    }
    // Captures, pawn by pawn.
    for (Bitboard b = pawns; b;) {
        const int s = popLowestBit(b);
        for (Bitboard targets = pawnAttacks[side][s] & enemy; targets;) {
            const int to = popLowestBit(targets);
            if (bitMask[to] & lastRank)
                out = addPromotions(out, s, to, board.pieceAt[to]);
            else
                (out++)->move = makeMoveWord(s, to, PAWN, board.pieceAt[to]);
        }
    }
    if (board.epFile && pawns)
        out = addEnPassant(out, board, side, side == WHITE ? 39 + board.epFile : 15 + board.epFile);
    return out;
}

// One castling right's castling, legal in every Chess960 case: king and rook where the lane
// says (a set-up position may claim rights without them), nothing else in their way, none of the
// king's squares attacked, and the destination not opened to a rook or queen on the rank by the
// castling rook leaving it.
inline bool castlingAllowed(const BoardState& board, const CastlingLane& lane, int side) {
    const int opp = side ^ 1;
    if (board.bbAllPiece & lane.mustBeEmpty) return false;
    if (!(board.bbPiece[side][KING] & bitMask[lane.kingFrom]) ||
        !(board.bbPiece[side][ROOK] & bitMask[lane.rookFrom]))
        return false;
    for (Bitboard path = lane.kingPath; path;)
        if (isSquareAttacked(board, popLowestBit(path), opp)) return false;
    if (!lane.rookShieldsDestination) return true;
    const Bitboard after = (board.bbAllPiece ^ bitMask[lane.kingFrom] ^ bitMask[lane.rookFrom]) |
                           bitMask[lane.kingTo] | bitMask[lane.rookTo];
    const Bitboard* enemy = board.bbPiece[opp];
    return !(rankAttackSet(lane.kingTo, after) & (enemy[ROOK] | enemy[QUEEN]));
}

// Castling is the one kind of move generated only when legal; king side first.
MoveEntry* addCastling(MoveEntry* out, const BoardState& board, int side) {
    const int first = laneOf(side, true);
    for (int lane = first; lane < first + 2; ++lane)
        if ((board.castleRights & laneRight(lane)) &&
            castlingAllowed(board, board.castling.lanes[lane], side))
            (out++)->move = board.castling.lanes[lane].move;
    return out;
}

MoveEntry* addPawnPushes(MoveEntry* out, const BoardState& board, int side) {
    const Bitboard pawns = board.bbPiece[side][PAWN];
    const Bitboard empty = ~board.bbAllPiece;
    Bitboard singles;
    Bitboard doubles;
    int forward;
    if (side == WHITE) {
        singles = ((pawns & ~RANK_7) << 8) & empty;
        doubles = ((((pawns & RANK_2) << 8) & empty) << 8) & empty;
        forward = 8;
    } else {
        singles = ((pawns & ~RANK_2) >> 8) & empty;
        doubles = ((((pawns & RANK_7) >> 8) & empty) >> 8) & empty;
        forward = -8;
    }
    while (singles) {
        const int to = popLowestBit(singles);
        (out++)->move = makeMoveWord(to - forward, to, PAWN);
    }
    while (doubles) {
        const int to = popLowestBit(doubles);
        (out++)->move = makeMoveWord(to - 2 * forward, to, PAWN, 0, 0, MoveDoublePush);
    }
    return out;
}

// The squares a piece may go to in order to answer the check of the single distant slider on
// c: every square that passes the king-line test, apart from own pieces and the checker. These
// are the empty squares between king and checker and, where an enemy piece stands in front of
// our king with an enemy slider of that line behind it, that piece's square (capturing it
// cannot help, makeMove turns it down, but it belongs to the list).
Bitboard blockingSquares(const BoardState& board, int side, int k, int c) {
    const int dir = direction[k][c];
    Bitboard blocks = rays[dir][k] & ~rays[dir][c] & clearMask[c];
    const Bitboard enemyInSight =
        board.queenAttacksFrom(k) & board.bbColorPiece[side ^ 1] & clearMask[c];
    for (Bitboard b = enemyInSight; b;) {
        const int t = popLowestBit(b);
        if (isOnKingLine(board, t, side)) blocks |= bitMask[t];
    }
    return blocks;
}

MoveEntry* addBlocks(MoveEntry* out, const BoardState& board, int side, Bitboard blocks) {
    const Bitboard pawns = board.bbPiece[side][PAWN];
    const Bitboard empty = ~board.bbAllPiece;
    const Bitboard emptyBlocks = blocks & empty;
    Bitboard singles;
    Bitboard doubles;
    Bitboard lastRank;
    int forward;
    if (side == WHITE) {
        singles = (pawns << 8) & emptyBlocks;
        doubles = ((((pawns & RANK_2) << 8) & empty) << 8) & emptyBlocks;
        lastRank = RANK_8;
        forward = 8;
    } else {
        singles = (pawns >> 8) & emptyBlocks;
        doubles = ((((pawns & RANK_7) >> 8) & empty) >> 8) & emptyBlocks;
        lastRank = RANK_1;
        forward = -8;
    }
    while (singles) {
        const int to = popLowestBit(singles);
        if (bitMask[to] & lastRank)
            out = addPromotions(out, to - forward, to, NO_PIECE);
        else
            (out++)->move = makeMoveWord(to - forward, to, PAWN);
    }
    while (doubles) {
        const int to = popLowestBit(doubles);
        (out++)->move = makeMoveWord(to - 2 * forward, to, PAWN, 0, 0, MoveDoublePush);
    }
    return addOfficerMoves(out, board, side, blocks);
}

MoveEntry* addCapturesOfChecker(MoveEntry* out, const BoardState& board, int side, int c) {
    const int opp = side ^ 1;
    const int checker = board.pieceAt[c];
    const Bitboard* own = board.bbPiece[side];
    const Bitboard lastRank = side == WHITE ? RANK_8 : RANK_1;
    for (Bitboard b = pawnAttacks[opp][c] & own[PAWN]; b;) {
        const int s = popLowestBit(b);
        if (bitMask[c] & lastRank)
            out = addPromotions(out, s, c, checker);
        else
            (out++)->move = makeMoveWord(s, c, PAWN, checker);
    }
    // The checker is the pawn that has just advanced two squares: take it en passant.
    if (board.epFile && checker == PAWN) {
        const int file = board.epFile - 1;
        if (c == squareOf(file, side == WHITE ? 4 : 3))
            out = addEnPassant(out, board, side, side == WHITE ? c + 8 : c - 8);
    }
    const Move capture = Move(c) << 6 | Move(checker) << 15;
    for (Bitboard b = knightAttacks[c] & own[KNIGHT]; b;)
        (out++)->move = makeMoveWord(popLowestBit(b), 0, KNIGHT) | capture;
    for (Bitboard b = board.bishopAttacksFrom(c) & own[BISHOP]; b;)
        (out++)->move = makeMoveWord(popLowestBit(b), 0, BISHOP) | capture;
    for (Bitboard b = board.rookAttacksFrom(c) & own[ROOK]; b;)
        (out++)->move = makeMoveWord(popLowestBit(b), 0, ROOK) | capture;
    for (Bitboard b = board.queenAttacksFrom(c) & own[QUEEN]; b;)
        (out++)->move = makeMoveWord(popLowestBit(b), 0, QUEEN) | capture;
    return out;
}

} // namespace

int generateCaptures(const BoardState& board, MoveEntry* list) {
    const int side = board.sideToMove;
    const Bitboard enemy = board.bbColorPiece[side ^ 1];
    MoveEntry* out = addOfficerMoves(list, board, side, enemy);
    if (board.hasKing(side)) {
        const int k = board.kingSquare[side];
        out = addTargets(out, board, k, KING, kingAttacks[k] & enemy);
    }
    out = addPawnCaptures(out, board, side);
    return int(out - list);
}

int generateQuietMoves(const BoardState& board, MoveEntry* list) {
    const int side = board.sideToMove;
    const Bitboard empty = ~board.bbAllPiece;
    MoveEntry* out = addQuietOfficerMoves(list, board, side, empty);
    if (board.hasKing(side)) {
        const int k = board.kingSquare[side];
        out = addQuietTargets(out, k, KING, kingAttacks[k] & empty);
        if (board.castleRights) out = addCastling(out, board, side);
    }
    out = addPawnPushes(out, board, side);
    return int(out - list);
}

int generateEvasions(const BoardState& board, MoveEntry* list) {
    const int side = board.sideToMove;
    if (!board.hasKing(side)) return 0;
    const int k = board.kingSquare[side];
    MoveEntry* out = addTargets(list, board, k, KING, kingAttacks[k] & ~board.bbColorPiece[side]);

    const Bitboard attackers = checkers(board);
    if (!attackers || (attackers & (attackers - 1))) return int(out - list); // double check
    const int c = lowestBit(attackers);
    const int checker = board.pieceAt[c];
    if (checker >= BISHOP && checker <= QUEEN && !(kingAttacks[k] & bitMask[c]))
        out = addBlocks(out, board, side, blockingSquares(board, side, k, c));
    out = addCapturesOfChecker(out, board, side, c);
    return int(out - list);
}

int generateMoves(BoardState& board, MoveEntry* list) {
    return generateNodeMoves(board, list, isInCheck(board));
}

int generateNodeMoves(BoardState& board, MoveEntry* list, bool inCheck) {
    if (inCheck) {
        board.inCheck = 1;
        return generateEvasions(board, list);
    }
    board.inCheck = 0;
    const int captures = generateCaptures(board, list);
    return captures + generateQuietMoves(board, list + captures);
}

int generateCastling(const BoardState& board, MoveEntry* list) {
    const int side = board.sideToMove;
    if (!board.hasKing(side) || !board.castleRights) return 0;
    return int(addCastling(list, board, side) - list);
}

int generateEnPassant(const BoardState& board, MoveEntry* list) {
    const int side = board.sideToMove;
    if (!board.epFile || !board.bbPiece[side][PAWN]) return 0;
    return int(
        addEnPassant(list, board, side, side == WHITE ? 39 + board.epFile : 15 + board.epFile) -
        list);
}

int keepLegalMoves(BoardState& board, const MoveEntry* list, int count, MoveEntry* out) {
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (makeMove(board, list[i].move)) out[kept++] = list[i];
        unmakeMove(board, list[i].move);
    }
    return kept;
}

namespace {
bool isLegalHere(BoardState& board, Move move) {
    MoveEntry list[MAX_MOVES];
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        if (list[i].move != move) continue;
        const bool legal = makeMove(board, move) != 0;
        unmakeMove(board, move);
        return legal;
    }
    return false;
}

// Whether the position reached after `played` moves of the line occurred before: in the game
// or at an earlier point of the line.
bool metBefore(const GameRecord& game, const uint64_t* lineKeys, uint32_t played) {
    const uint64_t key = lineKeys[played - 1];
    for (uint32_t i = 0; i + 1 < played; ++i)
        if (lineKeys[i] == key) return true;
    for (uint32_t i = 0; i < game.repetitionCount; ++i)
        if (game.repetitionStack[i].key == key) return true;
    return false;
}
} // namespace

uint32_t playableLineLength(BoardState& board, const GameRecord& game, const Move* line,
                            uint32_t count) {
    constexpr int FIFTY_MOVES = 100; // half-moves
    const uint8_t inCheck = board.inCheck;
    uint64_t lineKeys[MAX_PLY];
    if (count > uint32_t(MAX_PLY)) count = MAX_PLY;
    uint32_t played = 0;
    while (played < count && isLegalHere(board, line[played])) {
        makeMove(board, line[played]);
        lineKeys[played++] = board.hashKey;
        if (board.fiftyCounter >= FIFTY_MOVES || metBefore(game, lineKeys, played)) break;
    }
    for (uint32_t i = played; i > 0; --i) unmakeMove(board, line[i - 1]);
    board.inCheck = inCheck;
    return played;
}
