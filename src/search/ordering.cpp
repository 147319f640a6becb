#include "search/ordering.h"

#include <cstdint>
#include <cstring>

#include "board/attacks.h"

namespace {
// No history counter may reach a value whose quiet-move score would overflow.
constexpr int64_t HISTORY_LIMIT = INT32_MAX - ORDER_QUIET;

// Every piece of either colour that attacks `to`.
Bitboard attackersOf(const BoardState& board, int to) {
    const Bitboard(&piece)[2][7] = board.bbPiece;
    Bitboard diagonal = piece[0][BISHOP] | piece[1][BISHOP] | piece[0][QUEEN] | piece[1][QUEEN];
    Bitboard straight = piece[0][ROOK] | piece[1][ROOK] | piece[0][QUEEN] | piece[1][QUEEN];
    return (pawnAttacks[BLACK][to] & piece[WHITE][PAWN]) |
           (pawnAttacks[WHITE][to] & piece[BLACK][PAWN]) |
           (knightAttacks[to] & (piece[0][KNIGHT] | piece[1][KNIGHT])) |
           (kingAttacks[to] & (piece[0][KING] | piece[1][KING])) |
           (board.bishopAttacksFrom(to) & diagonal) | (board.rookAttacksFrom(to) & straight);
}

// The slider that a piece leaving `vacated` uncovers behind it on the line through `to`: the
// first piece beyond the vacated square, when it moves along that line. Every piece that takes
// on `to` had an open line to it, so nothing stands between `to` and `vacated`.
Bitboard xrayBehind(const BoardState& board, int to, int vacated, Bitboard occupied) {
    const int dir = direction[to][vacated];
    if (dir == DirNone) return 0;
    const Bitboard beyond = rays[dir][vacated] & occupied;
    if (beyond == 0) return 0;
    // Rays north and east run to higher squares, rays south and west to lower ones.
    const bool upward =
        dir == DirNorth || dir == DirNorthEast || dir == DirEast || dir == DirNorthWest;
    const Bitboard first = bitMask[upward ? lowestBit(beyond) : highestBit(beyond)];
    const Bitboard(&piece)[2][7] = board.bbPiece;
    const Bitboard queens = piece[0][QUEEN] | piece[1][QUEEN];
    const bool straight = dir == DirNorth || dir == DirEast || dir == DirSouth || dir == DirWest;
    return first & (straight ? piece[0][ROOK] | piece[1][ROOK] | queens
                             : piece[0][BISHOP] | piece[1][BISHOP] | queens);
}

// The main search's score of a capture the piece values leave open, from its exchange value.
constexpr int mainExchangeScore(int exchange) {
    return exchange >= 1   ? ORDER_WINNING_CAPTURE + exchange
           : exchange == 0 ? ORDER_EQUAL_CAPTURE
                           : ORDER_LOSING_CAPTURE + exchange;
}

// The quiescence search's score of such a capture; the table's move is tried first even when
// it loses material.
constexpr int quiesceExchangeScore(int exchange, bool hashMove) {
    return (exchange < 0 ? ORDER_NOT_SEARCHED : ORDER_WINNING_CAPTURE + exchange) +
           (hashMove ? ORDER_HASH_MOVE : 0);
}

// A capture's exchange value can never exceed what the capture itself takes (or what the
// promotion adds): the exchange evaluation's first gain, before the recaptures cut it down.
// When an enemy pawn guards the target, that pawn recaptures first, and the most the capturing
// side can then keep is what it took less its piece plus the pawn it may take back.
int exchangeCeiling(const BoardState& board, Move m) {
    const int promotion = movePromotion(m);
    if (promotion) return SEE_VALUE[promotion] - SEE_VALUE[PAWN];
    const int taken = SEE_VALUE[moveCaptured(m)];
    const int side = board.sideToMove;
    if (!(pawnAttacks[side][moveTo(m)] & board.bbPiece[side ^ 1][PAWN])) return taken;
    const int afterPawn = taken - SEE_VALUE[movePiece(m)] + SEE_VALUE[PAWN];
    return afterPawn < taken ? afterPawn : taken;
}

// The entry the sort would put first: the highest score, the earliest of equal ones. An entry
// whose exchange value is still open is evaluated only when its ceiling could beat the best so
// far (both score functions rise with the exchange value, so the ceiling's score bounds the
// entry's); the others stay open.
template <class ScoreOf>
int pickFirstEntry(const BoardState& board, MoveEntry* list, int count, ScoreOf scoreOf) {
    int first = 0;
    int best = INT32_MIN;
    for (int i = 0; i < count; ++i) {
        int score = list[i].score;
        if (score == ORDER_EXCHANGE_OPEN) {
            const Move m = list[i].move;
            if (scoreOf(m, exchangeCeiling(board, m)) <= best) continue;
            score = scoreOf(m, staticExchange(board, m));
            list[i].score = score;
        }
        if (score > best) {
            best = score;
            first = i;
        }
    }
    return first;
}

// Evaluates every exchange still open and sorts the list.
template <class ScoreOf>
void settleAndSort(const BoardState& board, MoveEntry* list, int count, ScoreOf scoreOf) {
    for (int i = 0; i < count; ++i)
        if (list[i].score == ORDER_EXCHANGE_OPEN)
            list[i].score = scoreOf(list[i].move, staticExchange(board, list[i].move));
    sortByScore(list, count);
}

auto mainScoreOf() {
    return [](Move, int exchange) { return mainExchangeScore(exchange); };
}
auto quiesceScoreOf(Move hashMove) {
    return
        [hashMove](Move m, int exchange) { return quiesceExchangeScore(exchange, m == hashMove); };
}
} // namespace

void MoveOrdering::scoreMoves(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                              int ply) const {
    const int side = board.sideToMove;
    for (int i = 0; i < count; ++i) {
        Move m = list[i].move;
        int score;
        if (m == hashMove) {
            score = ORDER_HASH_MOVE;
        } else if (m == mateKiller[ply]) {
            score = ORDER_MATE_KILLER;
        } else if (isQuietForOrdering(m)) {
            if (m == killerMove1[ply])
                score = ORDER_KILLER_1;
            else if (m == killerMove2[ply])
                score = ORDER_KILLER_2;
            else if (ply >= 2 && m == killerMove1[ply - 2])
                score = ORDER_GRANDPARENT_KILLER_1;
            else if (ply >= 2 && m == killerMove2[ply - 2])
                score = ORDER_GRANDPARENT_KILLER_2;
            else
                score = history[side][moveFrom(m)][moveTo(m)] + ORDER_QUIET;
        } else {
            // A clear gain by the piece values needs no exchange evaluation.
            int gain = pieceValue[moveCaptured(m)] - pieceValue[movePiece(m)];
            score = gain >= 1 ? ORDER_WINNING_CAPTURE + gain : ORDER_EXCHANGE_OPEN;
        }
        list[i].score = score;
    }
}

void MoveOrdering::orderMoves(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                              int ply) const {
    scoreMoves(board, list, count, hashMove, ply);
    sortMoves(board, list, count);
}

int pickFirstMove(const BoardState& board, MoveEntry* list, int count) {
    return pickFirstEntry(board, list, count, mainScoreOf());
}

void sortMoves(const BoardState& board, MoveEntry* list, int count) {
    settleAndSort(board, list, count, mainScoreOf());
}

void scoreCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove) {
    for (int i = 0; i < count; ++i) {
        Move m = list[i].move;
        int score = ORDER_NOT_SEARCHED;
        if (!isQuietForOrdering(m)) {
            int gain = pieceValue[moveCaptured(m)] - pieceValue[movePiece(m)];
            if (gain < 1) {
                // Quiescence needs no exchange value below 0: such a capture is never tried.
                const int ceiling = exchangeCeiling(board, m);
                score = ceiling < 0 ? quiesceExchangeScore(ceiling, m == hashMove)
                                    : ORDER_EXCHANGE_OPEN;
            } else {
                score = ORDER_WINNING_CAPTURE + gain;
                // The table's move is tried first even when it loses material.
                if (m == hashMove) score += ORDER_HASH_MOVE;
            }
        }
        list[i].score = score;
    }
}

int favourHashCapture(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                      int first) {
    // The table's move is tried first whatever its exchange (unless it is a quiet
    // under-promotion, which is never tried): its bonus outweighs every other score.
    if (isQuietForOrdering(hashMove)) return first;
    for (int i = 0; i < count; ++i) {
        if (list[i].move != hashMove) continue;
        if (list[i].score == ORDER_EXCHANGE_OPEN)
            list[i].score = quiesceExchangeScore(staticExchange(board, hashMove), true);
        else
            list[i].score += ORDER_HASH_MOVE;
        return i;
    }
    return first;
}

void orderCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove) {
    scoreCaptures(board, list, count, hashMove);
    sortCaptures(board, list, count, hashMove);
}

int pickFirstCapture(const BoardState& board, MoveEntry* list, int count, Move hashMove) {
    return pickFirstEntry(board, list, count, quiesceScoreOf(hashMove));
}

void sortCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove) {
    settleAndSort(board, list, count, quiesceScoreOf(hashMove));
}

int staticExchange(const BoardState& board, Move move) {
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int promotion = movePromotion(move);
    // 1-2. Who attacks the target; a target nobody attacks keeps what the move wins. From here
    // on pieces only leave the board, and the lines behind them are looked along one by one:
    // the plain occupancy is enough.
    Bitboard attackers = attackersOf(board, to);
    Bitboard occupied = board.bbAllPiece;
    int gain[48];
    gain[0] = promotion ? SEE_VALUE[promotion] - SEE_VALUE[PAWN] : SEE_VALUE[moveCaptured(move)];
    if (attackers == 0) return gain[0];

    // 3. The value now standing on the target, which the next capture wins.
    int onTarget = promotion ? SEE_VALUE[promotion] : SEE_VALUE[movePiece(move)];

    // 4-5. The mover leaves its square and may uncover a slider behind it. The pawn taken en
    // passant leaves the board too, but opens no line of its own here.
    occupied ^= bitMask[from];
    attackers &= ~bitMask[from];
    if (isEnPassant(move)) occupied ^= bitMask[board.sideToMove == WHITE ? to - 8 : to + 8];
    attackers |= xrayBehind(board, to, from, occupied);

    // 6-7. The two sides take turns recapturing with their least valuable attacker.
    int side = board.sideToMove ^ 1;
    int sign = -1;
    int n = 1;
    while (attackers != 0) {
        int square = -1;
        int type = PAWN;
        for (; type <= QUEEN; ++type) {
            Bitboard own = attackers & board.bbPiece[side][type];
            if (own != 0) {
                square = lowestBit(own);
                break;
            }
        }
        if (square >= 0) {
            gain[n] = gain[n - 1] + sign * onTarget;
            ++n;
            onTarget = SEE_VALUE[type];
            occupied ^= bitMask[square];
            attackers &= ~bitMask[square];
            attackers |= xrayBehind(board, to, square, occupied);
            sign = -sign;
            side ^= 1;
            continue;
        }
        // The king recaptures last, and only if nothing can take it back: an exchange that
        // would put it en prise ends with the king lost.
        Bitboard king = attackers & board.bbPiece[side][KING];
        if (king != 0) {
            gain[n] = gain[n - 1] + sign * onTarget;
            ++n;
            if (attackers & ~king & board.bbColorPiece[side ^ 1]) {
                gain[n] = gain[n - 1] - sign * SEE_VALUE[KING];
                ++n;
            }
        }
        break;
    }

    // 8. Each side stops the exchange where continuing would cost it.
    for (int k = n - 1; k >= 1; --k) {
        if (k & 1)
            gain[k - 1] = gain[k] < gain[k - 1] ? gain[k] : gain[k - 1];
        else
            gain[k - 1] = gain[k] > gain[k - 1] ? gain[k] : gain[k - 1];
    }
    return gain[0];
}

void MoveOrdering::recordCutoff(const BoardState& board, Move move, int orderScore, int depth,
                                int ply, int score) {
    if (score > MATE_BOUND || score < -MATE_BOUND) mateKiller[ply] = move;
    // Moves the ordering did not already put among the winning captures, promotions aside,
    // become killers and earn history credit by the square of the depth in plies.
    if (orderScore > ORDER_WINNING_CAPTURE - 1 || movePromotion(move) != NO_PIECE) return;
    if (killerMove1[ply] != move) {
        killerMove2[ply] = killerMove1[ply];
        killerMove1[ply] = move;
    }
    int plies = depth / ONE_PLY;
    int32_t& counter = history[board.sideToMove][moveFrom(move)][moveTo(move)];
    int64_t credited = int64_t(counter) + int64_t(plies) * plies;
    counter = int32_t(credited < HISTORY_LIMIT ? credited : HISTORY_LIMIT);
}

void MoveOrdering::clear() {
    std::memset(killerMove1, 0, sizeof killerMove1);
    std::memset(killerMove2, 0, sizeof killerMove2);
    std::memset(mateKiller, 0, sizeof mateKiller);
    std::memset(history, 0, sizeof history);
}
