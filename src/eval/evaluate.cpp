// The static evaluation: draw recognition and lazy exit first, then one pass over the board
// that adds up per-colour terms in a fixed order. Later terms read the attack maps the earlier
// ones built (the safe mobility of a rook sees the enemy minor pieces' attacks, the king zone
// sees every enemy attack but the king's), so the order of the steps is part of the score.
#include "eval/evaluate.h"

#include <type_traits>

#include "board/attacks.h"
#include "eval/evaltables.h"
#include "movegen/attackqueries.h"

using namespace evaltables;

namespace {

constexpr Bitboard squareBit(int s) {
    return Bitboard(1) << s;
}
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_2 = 0xFFull << 8;
constexpr Bitboard RANK_7 = 0xFFull << 48;

// Only the side to move's material is looked at: with no pawn, rook or queen and at most a
// lone minor piece or two knights it cannot win, so the ending is called a draw.
inline bool recognisedDraw(const BoardState& board) {
    return board.gameStage >= 2 && cannotMate(board, board.sideToMove);
}

// The doubled, isolated and backward pawns and the passed pawns of one colour, judged by the
// file summaries. A passed pawn's bonus (and half of it again beside or behind a friendly pawn
// of the next file, which can defend it) is added for both stages.
template <int Colour>
void pawnTerms(PawnStructure& out) {
    constexpr int none = Colour == WHITE ? -1 : 8, enemyNone = Colour == WHITE ? 8 : -1;
    constexpr int forward = Colour == WHITE ? 1 : -1;
    const int8_t* own = Colour == WHITE ? out.whiteFront : out.blackFront;
    const int8_t* enemy = Colour == WHITE ? out.blackFront : out.whiteFront;
    // Whether rank a lies behind rank b from this colour's side.
    auto behind = [](int a, int b) { return Colour == WHITE ? a < b : a > b; };
    int structure = 0, passedScore[2] = {};
    Bitboard pawns = out.pawns[Colour];
    while (pawns) {
        const int s = popLowestBit(pawns), r = rankOf(s), f = fileOf(s);
        const int left = own[f], right = own[f + 2];
        if (behind(r, own[f + 1])) structure -= DOUBLED_PAWN;
        if (left == none && right == none)
            structure -= ISOLATED_PAWN;
        else if ((left == none || behind(r, left)) && (right == none || behind(r, right)))
            structure -= BACKWARD_PAWN;
        // Only the most advanced enemy pawn of each file can stop the pawn.
        bool passed = true;
        for (int i = f; i <= f + 2; ++i)
            passed = passed && (enemy[i] == enemyNone || !behind(r, enemy[i]));
        if (!passed) continue;
        out.passed[Colour] |= Bitboard(1) << s;
        const bool connected =
            left == r || left == r - forward || right == r || right == r - forward;
        for (int endgame = 0; endgame < 2; ++endgame) {
            // No bonus on the first and last rank.
            const int bonus = PASSED_PAWN[endgame][Colour == WHITE ? r : 7 - r];
            passedScore[endgame] += bonus + (connected ? bonus / 2 : 0);
        }
    }
    for (int endgame = 0; endgame < 2; ++endgame)
        out.score[endgame][Colour] = int16_t(structure + passedScore[endgame]);
}

// The shield penalty of one file by its most advanced own pawn, by [colour][front rank + 1]: a
// file's front reads -1 (white) or 8 (black) when it holds no own pawn.
struct ShieldTable {
    int8_t v[2][10] = {};
    constexpr ShieldTable() {
        v[WHITE][0] = SHIELD_MISSING;
        v[BLACK][9] = SHIELD_MISSING;
        for (int rank = 0; rank < 8; ++rank) {
            v[WHITE][rank + 1] = int8_t(SHIELD_BY_RANK[rank]);
            v[BLACK][rank + 1] = int8_t(SHIELD_BY_RANK[7 - rank]);
        }
    }
};
constexpr ShieldTable SHIELD_BY_FRONT{};

// The pawns on the king's file and the files beside it, judged by the most advanced one.
int pawnShield(const int8_t* front, const int8_t* shieldOf, int kingFile) {
    int penalty = 0;
    const int first = kingFile > 0 ? kingFile - 1 : 0;
    const int last = kingFile < 7 ? kingFile + 1 : 7;
    for (int f = first; f <= last; ++f) penalty += shieldOf[front[f + 1] + 1];
    return penalty;
}

} // namespace

void analysePawns(Bitboard white, Bitboard black, PawnStructure& out) {
    out = PawnStructure{};
    out.pawns[WHITE] = white;
    out.pawns[BLACK] = black;
    for (int i = 0; i < 10; ++i) {
        out.whiteFront[i] = -1;
        out.blackFront[i] = 8;
    }
    while (white) {
        const int s = popLowestBit(white);
        int8_t& front = out.whiteFront[fileOf(s) + 1];
        if (rankOf(s) > front) front = int8_t(rankOf(s));
    }
    while (black) {
        const int s = popLowestBit(black);
        int8_t& front = out.blackFront[fileOf(s) + 1];
        if (rankOf(s) < front) front = int8_t(rankOf(s));
    }
    pawnTerms<WHITE>(out);
    pawnTerms<BLACK>(out);
    for (int file = 0; file < 8; ++file) {
        out.shield[WHITE][file] =
            int8_t(pawnShield(out.whiteFront, SHIELD_BY_FRONT.v[WHITE], file));
        out.shield[BLACK][file] =
            int8_t(pawnShield(out.blackFront, SHIELD_BY_FRONT.v[BLACK], file));
    }
}

namespace {

// Safe mobility counts twice: a square the enemy cannot contest is worth more.
constexpr int termWeight(EvalTerm t) {
    return t == TermSafeMobility ? 2 : 1;
}

// What the search keeps of the terms: their weighted sum, white's counted up and black's down
// (one running total that stays in a register, where a sum per colour would be kept in memory).
class ColourTotals {
  public:
    void add(EvalTerm t, int colour, int value) {
        total_ += (colour == WHITE ? termWeight(t) : -termWeight(t)) * value;
    }
    int total() const { return total_; }

  private:
    int total_ = 0;
};

// What the tools keep: every term of each colour.
class TermSheet {
  public:
    void add(EvalTerm t, int colour, int value) { term[t][colour] += value; }
    int total() const {
        int sum = 0;
        for (int t = 0; t < TERM_COUNT; ++t)
            sum += termWeight(EvalTerm(t)) * (term[t][WHITE] - term[t][BLACK]);
        return sum;
    }

    int term[TERM_COUNT][2] = {};
};

// One evaluation pass over a position and its pawn structure, adding its terms to a Sheet
// (ColourTotals or TermSheet). Everything here lives for one call: the accumulators and the
// attack maps.
template <class Sheet>
class EvalPass {
  public:
    EvalPass(const BoardState& board, const PawnStructure& pawns)
        : b_(board), pawns_(pawns), endgame_(board.gameStage >= 2), whiteFront_(pawns.whiteFront),
          blackFront_(pawns.blackFront), tables_(PIECE_SQUARE.byType[endgame_]) {}

    // Steps 3 to 20; returns the total from white's point of view.
    int run() {
        add(TermMaterial, WHITE, b_.material[WHITE]);
        add(TermMaterial, BLACK, b_.material[BLACK]);
        blockedCentrePawns();
        trappedBishops();
        if (!endgame_) trappedRooks();
        pawnAttacks();
        pawnTerms();
        if (endgame_) {
            add(TermMaterial, WHITE, b_.pieceCount[WHITE][PAWN] / 2);
            add(TermMaterial, BLACK, b_.pieceCount[BLACK][PAWN] / 2);
        }
        for (int c = BLACK; c <= WHITE; ++c) allAttacks_[c] = attackedBy_[c][PAWN];
        knights(WHITE);
        knights(BLACK);
        bishops(WHITE);
        bishops(BLACK);
        for (int c = BLACK; c <= WHITE; ++c)
            allAttacks_[c] |= attackedBy_[c][KNIGHT] | attackedBy_[c][BISHOP];
        rooks(WHITE);
        rooks(BLACK);
        for (int c = BLACK; c <= WHITE; ++c) allAttacks_[c] |= attackedBy_[c][ROOK];
        queens(WHITE);
        queens(BLACK);
        for (int c = BLACK; c <= WHITE; ++c) allAttacks_[c] |= attackedBy_[c][QUEEN];
        if (b_.gameStage == 0) earlyQueen();
        king(WHITE);
        king(BLACK);
        return sheet.total();
    }

    Sheet sheet;

  private:
    void add(EvalTerm t, int colour, int value) { sheet.add(t, colour, value); }

    // ---- Fixed patterns -----------------------------------------------------------------

    // A d- or e-pawn still at home with a piece in front locks in the bishop behind it.
    void blockedCentrePawns() {
        const Bitboard white = b_.bbPiece[WHITE][PAWN];
        const Bitboard black = b_.bbPiece[BLACK][PAWN];
        if ((white & squareBit(D2)) && b_.pieceAt[D3])
            add(TermPatterns, WHITE, -BLOCKED_CENTRE_PAWN);
        if ((white & squareBit(E2)) && b_.pieceAt[E3])
            add(TermPatterns, WHITE, -BLOCKED_CENTRE_PAWN);
        if ((black & squareBit(D7)) && b_.pieceAt[D6])
            add(TermPatterns, BLACK, -BLOCKED_CENTRE_PAWN);
        if ((black & squareBit(E7)) && b_.pieceAt[E6])
            add(TermPatterns, BLACK, -BLOCKED_CENTRE_PAWN);
    }

    // A bishop that took the a7 or h7 pawn and is shut in by b6 or g6: counted once a colour.
    void trappedBishops() {
        const Bitboard wb = b_.bbPiece[WHITE][BISHOP], bp = b_.bbPiece[BLACK][PAWN];
        const Bitboard bb = b_.bbPiece[BLACK][BISHOP], wp = b_.bbPiece[WHITE][PAWN];
        if (((wb & squareBit(A7)) && (bp & squareBit(B6))) ||
            ((wb & squareBit(H7)) && (bp & squareBit(G6))))
            add(TermPatterns, WHITE, -TRAPPED_BISHOP);
        if (((bb & squareBit(A2)) && (wp & squareBit(B3))) ||
            ((bb & squareBit(H2)) && (wp & squareBit(G3))))
            add(TermPatterns, BLACK, -TRAPPED_BISHOP);
    }

    // A king that stepped aside without castling and shuts its rook in the corner.
    void trappedRooks() {
        const int wk = b_.kingSquare[WHITE];
        const Bitboard wr = b_.bbPiece[WHITE][ROOK];
        if (((wk == F1 || wk == G1 || wk == H1) && (wr & (squareBit(G1) | squareBit(H1)))) ||
            ((wk == A1 || wk == B1 || wk == C1) && (wr & (squareBit(A1) | squareBit(B1)))))
            add(TermPatterns, WHITE, -TRAPPED_ROOK);
        const int bk = b_.kingSquare[BLACK];
        const Bitboard br = b_.bbPiece[BLACK][ROOK];
        if (((bk == F8 || bk == G8 || bk == H8) && (br & (squareBit(G8) | squareBit(H8)))) ||
            ((bk == A8 || bk == B8 || bk == C8) && (br & (squareBit(A8) | squareBit(B8)))))
            add(TermPatterns, BLACK, -TRAPPED_ROOK);
    }

    // ---- Pawn structure -----------------------------------------------------------------

    // The pawns' capture squares, as the step tables give them.
    void pawnAttacks() {
        const Bitboard white = b_.bbPiece[WHITE][PAWN], black = b_.bbPiece[BLACK][PAWN];
        attackedBy_[WHITE][PAWN] = ((white & ~FILE_A) << 7) | ((white & ~FILE_H) << 9);
        attackedBy_[BLACK][PAWN] = ((black & ~FILE_A) >> 9) | ((black & ~FILE_H) >> 7);
    }

    // The structure's score, less half the bonus of every passed pawn an enemy piece blocks.
    void pawnTerms() {
        const int* passedBonus = PASSED_PAWN[endgame_];
        for (int c = BLACK; c <= WHITE; ++c) {
            add(TermPawns, c, pawns_.score[endgame_][c]);
            Bitboard blocked = pawns_.passed[c] & (c == WHITE ? b_.bbColorPiece[BLACK] >> 8
                                                              : b_.bbColorPiece[WHITE] << 8);
            while (blocked) {
                const int r = rankOf(popLowestBit(blocked));
                add(TermPawns, c, -(passedBonus[c == WHITE ? r : 7 - r] / 2));
            }
        }
    }

    // ---- Pieces -------------------------------------------------------------------------

    // What every knight, bishop, rook and queen adds: its attacks to the map, mobility, safe
    // mobility against the enemy attacks known so far, its square and its king tropism.
    void pieceActivity(int c, int type, int s, Bitboard attacks) {
        attackedBy_[c][type] |= attacks;
        const Bitboard reach = attacks & ~b_.bbColorPiece[c];
        add(TermMobility, c, popCount(reach));
        add(TermSafeMobility, c, popCount(reach & ~allAttacks_[c ^ 1]));
        add(TermPlacement, c, tables_[type].v[c][s]);
        add(TermTropism, c, TROPISM[type][KING_DISTANCE.v[s][b_.kingSquare[c ^ 1]]]);
    }

    void knights(int c) {
        const Bitboard ownPawnCover = attackedBy_[c][PAWN] & ~attackedBy_[c ^ 1][PAWN];
        Bitboard pieces = b_.bbPiece[c][KNIGHT];
        while (pieces) {
            const int s = popLowestBit(pieces);
            pieceActivity(c, KNIGHT, s, knightAttacks[s]);
            if (ownPawnCover & squareBit(s)) add(TermPlacement, c, OUTPOST.v[c][s]);
        }
    }

    void bishops(int c) {
        Bitboard pieces = b_.bbPiece[c][BISHOP];
        int found = 0;
        while (pieces) {
            const int s = popLowestBit(pieces);
            pieceActivity(c, BISHOP, s, b_.bishopAttacksFrom(s));
            ++found;
        }
        if (found >= 2) add(TermMaterial, c, BISHOP_PAIR);
    }

    // The seventh rank counts when it holds the enemy king behind it or enemy pawns on it.
    bool seventhRankTarget(int c) const {
        const int o = c ^ 1;
        const Bitboard seventh = c == WHITE ? RANK_7 : RANK_2;
        const int backRank = c == WHITE ? 7 : 0;
        return rankOf(b_.kingSquare[o]) == backRank || (b_.bbPiece[o][PAWN] & seventh);
    }

    void rooks(int c) {
        const int seventhRank = c == WHITE ? 6 : 1;
        const int8_t* ownFront = c == WHITE ? whiteFront_ : blackFront_;
        const int8_t* enemyFront = c == WHITE ? blackFront_ : whiteFront_;
        const int8_t ownNone = c == WHITE ? -1 : 8, enemyNone = c == WHITE ? 8 : -1;
        Bitboard pieces = b_.bbPiece[c][ROOK];
        while (pieces) {
            const int s = popLowestBit(pieces), f = fileOf(s);
            pieceActivity(c, ROOK, s, b_.rookAttacksFrom(s));
            if (ownFront[f + 1] == ownNone)
                add(TermPlacement, c,
                    enemyFront[f + 1] == enemyNone ? ROOK_OPEN_FILE : ROOK_HALF_OPEN_FILE);
            if (rankOf(s) == seventhRank && seventhRankTarget(c))
                add(TermPlacement, c, ROOK_SEVENTH);
        }
    }

    void queens(int c) {
        const int seventhRank = c == WHITE ? 6 : 1;
        Bitboard pieces = b_.bbPiece[c][QUEEN];
        while (pieces) {
            const int s = popLowestBit(pieces);
            pieceActivity(c, QUEEN, s, b_.queenAttacksFrom(s));
            if (rankOf(s) == seventhRank && seventhRankTarget(c))
                add(TermPlacement, c, QUEEN_SEVENTH);
        }
    }

    // In the opening the queen should stay home until the minor pieces are out; this holds
    // for a side without a queen as well.
    void earlyQueen() {
        if (!(b_.bbPiece[WHITE][QUEEN] & squareBit(D1))) add(TermPlacement, WHITE, -EARLY_QUEEN);
        if (!(b_.bbPiece[BLACK][QUEEN] & squareBit(D8))) add(TermPlacement, BLACK, -EARLY_QUEEN);
    }

    // ---- King ---------------------------------------------------------------------------

    void king(int c) {
        const int k = b_.kingSquare[c];
        add(TermPlacement, c, tables_[KING].v[c][k]);
        if (endgame_) return; // in endings the king is a fighting piece, not a target
        if (c == WHITE ? k <= G3 : k >= B6) add(TermKingSafety, c, -pawns_.shield[c][fileOf(k)]);
        add(TermKingSafety, c, -(KING_ZONE_SQUARE * popCount(kingAttacks[k] & allAttacks_[c ^ 1])));
    }

    const BoardState& b_;
    const PawnStructure& pawns_;
    const bool endgame_; // stages 2 and 3
    const int8_t* whiteFront_;
    const int8_t* blackFront_;
    const SquareValues* tables_;
    Bitboard attackedBy_[2][7] = {};
    Bitboard allAttacks_[2] = {};
};

// The pass over the pieces, from the side to move's point of view. The search needs only the
// total; the trace keeps every term.
template <bool Traced>
int scorePass(const BoardState& board, const PawnStructure& pawns, EvalTrace* trace) {
    using Sheet = std::conditional_t<Traced, TermSheet, ColourTotals>;
    EvalPass<Sheet> pass(board, pawns);
    const int total = pass.run();
    if constexpr (Traced) {
        for (int t = 0; t < TERM_COUNT; ++t)
            for (int c = BLACK; c <= WHITE; ++c) trace->terms[t][c] = pass.sheet.term[t][c];
    }
    return board.sideToMove == WHITE ? total : -total;
}

// The pawn structure comes from the cache when there is one; only the tools, which have none,
// analyse it into a structure of their own.
template <bool Traced>
int evaluatePosition(const BoardState& board, int alpha, int beta, int lazy, PawnCache* cache,
                     EvalTrace* trace) {
    if constexpr (Traced) *trace = EvalTrace{};

    if (recognisedDraw(board)) {
        if constexpr (Traced) trace->draw = true;
        return 0;
    }

    // Far outside the window on material alone, the positional terms cannot bring it back.
    int balance = board.material[WHITE] - board.material[BLACK];
    if (board.sideToMove == BLACK) balance = -balance;
    if (lazy && (balance - LAZY_MARGIN >= beta || balance + LAZY_MARGIN <= alpha)) {
        if constexpr (Traced) trace->lazyExit = true;
        return balance;
    }

    const Bitboard white = board.bbPiece[WHITE][PAWN], black = board.bbPiece[BLACK][PAWN];
    if (cache != nullptr) return scorePass<Traced>(board, cache->probe(white, black), trace);
    PawnStructure analysed;
    analysePawns(white, black, analysed);
    return scorePass<Traced>(board, analysed, trace);
}

} // namespace

int evaluate(const BoardState& board, int alpha, int beta, int lazy) {
    return evaluatePosition<false>(board, alpha, beta, lazy, nullptr, nullptr);
}

int evaluate(const BoardState& board, int alpha, int beta, int lazy, PawnCache& pawns) {
    return evaluatePosition<false>(board, alpha, beta, lazy, &pawns, nullptr);
}

int evaluateTraced(const BoardState& board, int alpha, int beta, int lazy, EvalTrace& trace) {
    return evaluatePosition<true>(board, alpha, beta, lazy, nullptr, &trace);
}
