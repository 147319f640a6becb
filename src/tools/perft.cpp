// Perft and divide walks and their printers.
#include "tools/perft.h"

#include <cstdio>
#include <vector>

#include "board/makemove.h"
#include "board/movetext.h"
#include "engine/output.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"

namespace {

// ---- Geometry the last ply is judged with --------------------------------------------

Bitboard between(int a, int b) {
    return rays[direction[a][b]][a] & ~rays[direction[a][b]][b] & clearMask[b];
}

// Pieces of `blockers` that stand alone between square k and a slider of colour `sliders`
// that moves along that line.
Bitboard loneBlockers(const BoardState& board, int k, int sliders, Bitboard blockers) {
    const Bitboard* s = board.bbPiece[sliders];
    Bitboard snipers = ((rankAttacks[k][0] | fileAttacks[k][0]) & (s[ROOK] | s[QUEEN])) |
                       ((diag45RAttacks[k][0] | diag45LAttacks[k][0]) & (s[BISHOP] | s[QUEEN]));
    Bitboard result = 0;
    while (snipers) {
        const Bitboard inBetween = between(k, popLowestBit(snipers)) & board.bbAllPiece;
        if (inBetween && !(inBetween & (inBetween - 1)) && (inBetween & blockers))
            result |= inBetween;
    }
    return result;
}

bool attackedWith(const BoardState& board, int s, int colour, const Occupancy& occupancy) {
    const Bitboard* pieces = board.bbPiece[colour];
    return (pawnAttacks[colour ^ 1][s] & pieces[PAWN]) || (knightAttacks[s] & pieces[KNIGHT]) ||
           (occupancy.bishopAttacks(s) & (pieces[BISHOP] | pieces[QUEEN])) ||
           (occupancy.rookAttacks(s) & (pieces[ROOK] | pieces[QUEEN])) ||
           (kingAttacks[s] & pieces[KING]);
}

// Does the side to move, in check, have a legal evasion? A king step is legal when the target
// is not attacked once the king has left its square; any other evasion (en passant apart)
// when it takes the single checker or steps between it and the king, and its piece is not
// pinned or stays on the pinning line.
bool canEscape(BoardState& board, MoveEntry* list) {
    const int count = generateEvasions(board, list);
    board.inCheck = 1;
    const int side = board.sideToMove;
    const int k = board.kingSquare[side];
    const Bitboard checking = checkers(board);
    const bool single = checking && !(checking & (checking - 1));
    Bitboard answers = 0;
    if (single) {
        const int c = lowestBit(checking);
        answers = between(k, c) | bitMask[c];
    }
    const Bitboard pinned = loneBlockers(board, k, side ^ 1, board.bbColorPiece[side]);
    Occupancy withoutKing = board.occupancy();
    withoutKing.toggle(k);
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        const int from = moveFrom(move);
        const int to = moveTo(move);
        if (movePiece(move) == KING) {
            if (!attackedWith(board, to, side ^ 1, withoutKing)) return true;
        } else if (isEnPassant(move)) {
            const bool legal = makeMove(board, move) != 0;
            unmakeMove(board, move);
            if (legal) return true;
        } else if ((answers & bitMask[to]) &&
                   (!(pinned & bitMask[from]) || direction[k][from] == direction[k][to])) {
            return true;
        }
    }
    return false;
}

// The leaf statistics of a move that has just been made legally.
void countMadeLeaf(BoardState& board, Move move, MoveEntry* after, PerftCounters& c) {
    ++c.nodes;
    if (moveCaptured(move)) ++c.captures;
    if (isEnPassant(move)) ++c.enPassant;
    if (movePromotion(move)) ++c.promotions;
    if (isCastle(move)) ++c.castles;
    if (!isInCheck(board)) return;
    ++c.checks;
    if (!canEscape(board, after)) ++c.mates;
}

void madeLeafStatistics(BoardState& board, Move move, MoveEntry* after, PerftCounters& c) {
    if (makeMove(board, move)) countMadeLeaf(board, move, after, c);
    unmakeMove(board, move);
}

constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = 0x8080808080808080ull;
constexpr Bitboard RANK_2 = 0x000000000000FF00ull;
constexpr Bitboard RANK_7 = 0x00FF000000000000ull;
constexpr int promotionPieces[4] = {QUEEN, ROOK, KNIGHT, BISHOP};

// Counts the moves of a last-ply position as whole target sets, without writing a move list:
// a leaf only has to be found legal and looked at, and the position before the move already
// tells which own pieces are pinned, which block a line of ours to the enemy king, and from
// which squares each kind of piece attacks that king. Moves whose effect reaches further (en
// passant, castling, promotions) and the pawns that are pinned or block such a line are made
// and unmade one by one; so is every move of a position in check, or with the side not to
// move in check (a set-up position only). Mates are found by making the checking move.
template <bool Statistics>
class LeafCounter {
  public:
    LeafCounter(BoardState& board, MoveEntry* scratch, PerftCounters& counts)
        : board_(board), scratch_(scratch), counts_(counts) {}

    // False when the position needs every move made (see above).
    bool prepare() {
        if (board_.inCheck) return false;
        side_ = board_.sideToMove;
        const int opp = side_ ^ 1;
        own_ = board_.bbColorPiece[side_];
        enemy_ = board_.bbColorPiece[opp];
        king_ = board_.kingSquare[side_];
        enemyKing_ = board_.kingSquare[opp];
        enemyHasKing_ = board_.hasKing(opp);
        if (enemyHasKing_ && isSquareAttacked(board_, enemyKing_, side_)) return false;
        pinned_ = board_.hasKing(side_) ? loneBlockers(board_, king_, opp, own_) : 0;
        discoverers_ = 0;
        for (Bitboard& squares : checkSquares_) squares = 0;
        if (enemyHasKing_) {
            discoverers_ = loneBlockers(board_, enemyKing_, side_, own_);
            checkSquares_[PAWN] = pawnAttacks[opp][enemyKing_];
            checkSquares_[KNIGHT] = knightAttacks[enemyKing_];
            checkSquares_[BISHOP] = board_.bishopAttacksFrom(enemyKing_);
            checkSquares_[ROOK] = board_.rookAttacksFrom(enemyKing_);
            checkSquares_[QUEEN] = checkSquares_[BISHOP] | checkSquares_[ROOK];
            checkSquares_[KING] = kingAttacks[enemyKing_];
        }
        return true;
    }

    // Every legal move of the prepared position, counted (with statistics: the moves counted
    // as whole sets; the ones made one by one are already in the counters).
    uint64_t countAll() {
        officerMoves<KNIGHT>([](const BoardState&, int s) { return knightAttacks[s]; });
        officerMoves<BISHOP>([](const BoardState& b, int s) { return b.bishopAttacksFrom(s); });
        officerMoves<ROOK>([](const BoardState& b, int s) { return b.rookAttacksFrom(s); });
        officerMoves<QUEEN>([](const BoardState& b, int s) { return b.queenAttacksFrom(s); });
        if (board_.hasKing(side_)) kingMoves();
        pawnMoves();
        return nodes_;
    }

  private:
    template <int Piece, typename Attacks>
    void officerMoves(Attacks attacksFrom) {
        for (Bitboard pieces = board_.bbPiece[side_][Piece]; pieces;) {
            const int s = popLowestBit(pieces);
            Bitboard targets = attacksFrom(board_, s) & ~own_;
            if (pinned_ & bitMask[s]) targets &= rays[direction[king_][s]][king_];
            pieceTargets(s, Piece, targets);
        }
    }

    void kingMoves() {
        Occupancy withoutKing = board_.occupancy();
        withoutKing.toggle(king_);
        Bitboard safe = 0;
        for (Bitboard targets = kingAttacks[king_] & ~own_; targets;) {
            const int to = popLowestBit(targets);
            if (!attackedWith(board_, to, side_ ^ 1, withoutKing)) safe |= bitMask[to];
        }
        pieceTargets(king_, KING, safe);
        if (board_.castleRights) {
            MoveEntry castling[2];
            const int count = generateCastling(board_, castling);
            for (int i = 0; i < count; ++i) madeMove(castling[i].move);
        }
    }

    void pawnMoves() {
        const Bitboard pawns = board_.bbPiece[side_][PAWN];
        if (!pawns) return;
        const Bitboard empty = ~board_.bbAllPiece;
        const bool white = side_ == WHITE;
        const Bitboard promoting = pawns & (white ? RANK_7 : RANK_2);
        const Bitboard special = pawns & (pinned_ | discoverers_) & ~promoting;
        const Bitboard plain = pawns & ~promoting & ~special;
        if (white) {
            pawnTargets((plain << 8) & empty, 8, 0);
            pawnTargets(((((plain & RANK_2) << 8) & empty) << 8) & empty, 16, MoveDoublePush);
            pawnTargets(((plain & ~FILE_A) << 7) & enemy_, 7, 0);
            pawnTargets(((plain & ~FILE_H) << 9) & enemy_, 9, 0);
        } else {
            pawnTargets((plain >> 8) & empty, -8, 0);
            pawnTargets(((((plain & RANK_7) >> 8) & empty) >> 8) & empty, -16, MoveDoublePush);
            pawnTargets(((plain & ~FILE_A) >> 9) & enemy_, -9, 0);
            pawnTargets(((plain & ~FILE_H) >> 7) & enemy_, -7, 0);
        }
        const int forward = white ? 8 : -8;
        for (Bitboard b = promoting | special; b;) {
            const int s = popLowestBit(b);
            const bool promotes = (promoting & bitMask[s]) != 0;
            const int ahead = s + forward;
            if (ahead >= 0 && ahead < 64 && (empty & bitMask[ahead])) {
                madePawnMove(s, ahead, NO_PIECE, promotes);
                const int twoAhead = ahead + forward;
                if ((pawns & bitMask[s] & (white ? RANK_2 : RANK_7)) && (empty & bitMask[twoAhead]))
                    madeMove(makeMoveWord(s, twoAhead, PAWN, 0, 0, MoveDoublePush));
            }
            for (Bitboard targets = pawnAttacks[side_][s] & enemy_; targets;) {
                const int to = popLowestBit(targets);
                madePawnMove(s, to, board_.pieceAt[to], promotes);
            }
        }
        if (board_.epFile) {
            MoveEntry captures[2];
            const int count = generateEnPassant(board_, captures);
            for (int i = 0; i < count; ++i) madeMove(captures[i].move);
        }
    }

    void madePawnMove(int from, int to, int captured, bool promotes) {
        if (!promotes) {
            madeMove(makeMoveWord(from, to, PAWN, captured));
            return;
        }
        for (int promo : promotionPieces) madeMove(makeMoveWord(from, to, PAWN, captured, promo));
    }

    // Targets of one piece, all legal.
    void pieceTargets(int from, int piece, Bitboard targets) {
        nodes_ += uint64_t(popCount(targets));
        if (!Statistics) return;
        counts_.captures += uint64_t(popCount(targets & enemy_));
        Bitboard checking = targets & checkSquares_[piece];
        if (discoverers_ & bitMask[from])
            checking |= targets & ~rays[direction[enemyKing_][from]][enemyKing_];
        counts_.checks += uint64_t(popCount(checking));
        while (checking) {
            const int to = popLowestBit(checking);
            mateTest(makeMoveWord(from, to, piece, board_.pieceAt[to]));
        }
    }

    // Pawn moves that all go `step` squares ahead (negative for black), all legal.
    void pawnTargets(Bitboard targets, int step, uint32_t flags) {
        nodes_ += uint64_t(popCount(targets));
        if (!Statistics) return;
        counts_.captures += uint64_t(popCount(targets & enemy_));
        Bitboard checking = targets & checkSquares_[PAWN];
        counts_.checks += uint64_t(popCount(checking));
        while (checking) {
            const int to = popLowestBit(checking);
            mateTest(makeMoveWord(to - step, to, PAWN, board_.pieceAt[to], 0, flags));
        }
    }

    void mateTest(Move move) {
        makeMove(board_, move);
        if (!canEscape(board_, scratch_)) ++counts_.mates;
        unmakeMove(board_, move);
    }

    // With statistics the leaf is counted into the counters directly.
    void madeMove(Move move) {
        if (Statistics) {
            madeLeafStatistics(board_, move, scratch_, counts_);
            return;
        }
        nodes_ += uint64_t(makeMove(board_, move));
        unmakeMove(board_, move);
    }

    BoardState& board_;
    MoveEntry* scratch_;
    PerftCounters& counts_; // the statistics, when kept
    uint64_t nodes_ = 0;
    int side_ = WHITE;
    int king_ = 0;
    int enemyKing_ = 0;
    bool enemyHasKing_ = false;
    Bitboard own_ = 0;
    Bitboard enemy_ = 0;
    Bitboard pinned_ = 0;
    Bitboard discoverers_ = 0;
    Bitboard checkSquares_[7] = {};
};

void leafStatistics(ChessBoard& engine, int offset, PerftCounters& counts) {
    BoardState& board = engine.board;
    MoveEntry* list = engine.searcher.moveStack + offset;
    // Whether the side to move is in check decides between the two ways of counting.
    board.inCheck = isInCheck(board) ? 1 : 0;
    LeafCounter<true> counter(board, list, counts);
    if (counter.prepare()) {
        counts.nodes += counter.countAll();
        return;
    }
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) madeLeafStatistics(board, list[i].move, list + count, counts);
}

uint64_t countLegalMoves(ChessBoard& engine, int offset) {
    BoardState& board = engine.board;
    MoveEntry* list = engine.searcher.moveStack + offset;
    board.inCheck = isInCheck(board) ? 1 : 0;
    PerftCounters unused{};
    LeafCounter<false> counter(board, list, unused);
    if (counter.prepare()) return counter.countAll();
    const int count = generateMoves(board, list);
    uint64_t legal = 0;
    for (int i = 0; i < count; ++i) {
        legal += uint64_t(makeMove(board, list[i].move));
        unmakeMove(board, list[i].move);
    }
    return legal;
}

bool tooDeep(int depth) {
    if (depth <= MAX_PERFT_DEPTH) return false;
    sendCommand("Depth %d is too deep (at most %d)", depth, MAX_PERFT_DEPTH);
    return true;
}

void addStatistics(ChessBoard& engine, int depth, int offset, PerftCounters& counts) {
    if (depth < 1) return;
    if (depth == 1) {
        leafStatistics(engine, offset, counts);
        return;
    }
    BoardState& board = engine.board;
    MoveEntry* list = engine.searcher.moveStack + offset;
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) addStatistics(engine, depth - 1, offset + count, counts);
        unmakeMove(board, move);
    }
}

} // namespace

PerftCounters perftStatistics(ChessBoard& engine, int depth, int offset) {
    PerftCounters counts{};
    addStatistics(engine, depth, offset, counts);
    return counts;
}

uint64_t perftCount(ChessBoard& engine, int depth, int offset) {
    if (depth <= 0) return 1;
    if (depth == 1) return countLegalMoves(engine, offset);
    BoardState& board = engine.board;
    MoveEntry* list = engine.searcher.moveStack + offset;
    const int count = generateMoves(board, list);
    uint64_t leaves = 0;
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) leaves += perftCount(engine, depth - 1, offset + count);
        unmakeMove(board, move);
    }
    return leaves;
}

std::vector<DivideEntry> divide(ChessBoard& engine, int depth) {
    std::vector<DivideEntry> entries;
    if (depth < 1 || depth > MAX_PERFT_DEPTH) return entries;
    BoardState& board = engine.board;
    MoveEntry* list = engine.searcher.moveStack;
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const Move move = list[i].move;
        if (makeMove(board, move)) {
            DivideEntry entry{};
            entry.count = depth == 1 ? 1 : perftCount(engine, depth - 1, count);
            moveToText(move, entry.text);
            entries.push_back(entry);
        }
        unmakeMove(board, move);
    }
    return entries;
}

void printPerftTable(ChessBoard& engine, int depth) {
    std::fputs("depth |        nodes |     captures |          e.p |        check |         mate "
               "|    promotion |       castle \n",
               stdout);
    if (tooDeep(depth)) return;
    for (int d = 1; d <= depth; ++d) {
        const PerftCounters c = perftStatistics(engine, d);
        sendCommand("% 2d. %12lld %12lld %12lld %12lld %12lld %12lld %12lld", d, (long long)c.nodes,
                    (long long)c.captures, (long long)c.enPassant, (long long)c.checks,
                    (long long)c.mates, (long long)c.promotions, (long long)c.castles);
    }
}

void printDivide(ChessBoard& engine, int depth) {
    if (tooDeep(depth)) return;
    for (const DivideEntry& entry : divide(engine, depth))
        sendCommand("%12s : %12lld", entry.text, (long long)entry.count);
}

namespace {
bool prepare(ChessBoard& engine, const char* fenOrNull) {
    engine.newGame();
    if (fenOrNull && !engine.setupFromFen(fenOrNull)) {
        sendCommand("Bad FEN string !");
        return false;
    }
    return true;
}
} // namespace

int perftTool(ChessBoard& engine, int depth, const char* fenOrNull) {
    if (!prepare(engine, fenOrNull)) return 0;
    printPerftTable(engine, depth);
    return 1;
}

int divideTool(ChessBoard& engine, int depth, const char* fenOrNull) {
    if (!prepare(engine, fenOrNull)) return 0;
    printDivide(engine, depth);
    return 1;
}
