// Move ordering: the scores the main search and the quiescence search give their moves, the
// values of the static exchange evaluation, and the killer, mate-killer and history tables
// that cutoffs feed.
#pragma once

#include <cstdint>

#include "board/boardstate.h"
#include "board/types.h"

// Exchange values: the king is worth more than everything else together, so an exchange that
// ends with the king taken counts as lost.
constexpr int SEE_VALUE[7] = {0, 100, 325, 325, 500, 975, 5000};

// Ordering scores of the main search, best first.
constexpr int ORDER_HASH_MOVE = 100000;
constexpr int ORDER_MATE_KILLER = 90000;
constexpr int ORDER_WINNING_CAPTURE = 50000; // plus the gain
constexpr int ORDER_KILLER_1 = 46000;
constexpr int ORDER_KILLER_2 = 45000;
constexpr int ORDER_EQUAL_CAPTURE = 40000;
constexpr int ORDER_GRANDPARENT_KILLER_1 = 36000;
constexpr int ORDER_GRANDPARENT_KILLER_2 = 35000;
constexpr int ORDER_QUIET = 1001;          // plus the history count
constexpr int ORDER_LOSING_CAPTURE = 1000; // plus the (negative) exchange value
// The quiescence search never tries a move scored below 0.
constexpr int ORDER_NOT_SEARCHED = -1;
// A capture whose score waits for its exchange value; no move is ever left so after sorting.
constexpr int ORDER_EXCHANGE_OPEN = INT32_MIN;

// A move counts as quiet for the ordering when it takes nothing and does not make a queen.
constexpr bool isQuietForOrdering(Move m) {
    return moveCaptured(m) == NO_PIECE && movePromotion(m) != QUEEN;
}

// Killer moves and mate killers are kept and not reduced by the late-move reduction.
constexpr bool isKillerScore(int score) {
    return score == ORDER_MATE_KILLER || score == ORDER_KILLER_1 || score == ORDER_KILLER_2 ||
           score == ORDER_GRANDPARENT_KILLER_1 || score == ORDER_GRANDPARENT_KILLER_2;
}

// Sorts by score, best first, giving exactly the order of the exchange routine the engine's
// move order is built on: for i from 1 to count - 1 and j from 0 to i - 1, entries j and i are
// swapped whenever j scores below i. That routine keeps the first i entries sorted, so entry i
// swaps with nothing when the last of them scores at least as much, and with nothing before
// the first entry that scores below it; both are skipped here without changing the result.
// (Equal scores standing before a higher one come out reversed: 5, 3a, 3b, 4 gives
// 5, 4, 3b, 3a.)
inline void sortByScore(MoveEntry* list, int count) {
    for (int i = 1; i < count; ++i) {
        const int score = list[i].score;
        if (list[i - 1].score >= score) continue;
        // The first entry scoring below entry i, by bisection of the sorted prefix. The scores
        // are what a search met, so no branch on them is predictable: each step selects its half
        // instead of jumping to it.
        MoveEntry* low = list;
        for (int span = i - 1; span > 0;) {
            const int half = span / 2;
            const bool above = low[half].score >= score;
            low = above ? low + half + 1 : low;
            span = above ? span - half - 1 : half;
        }
        // Entry i is carried in a register through the swaps and stored once at the end: every
        // swap of the routine exchanges the carried entry with list[j] (selected, not branched
        // to: a run of equal scores leaves some in place and swaps the next).
        MoveEntry carried = list[i];
        for (MoveEntry* entry = low; entry < list + i; ++entry) {
            const MoveEntry held = *entry;
            const bool swap = held.score < carried.score;
            *entry = swap ? carried : held;
            carried = swap ? held : carried;
        }
        list[i] = carried;
    }
}

// The static exchange value of a move in this position, for the side making it: what it wins
// when both sides go on recapturing on its target square, least valuable attacker first, for
// as long as that pays.
int staticExchange(const BoardState& board, Move move);

// Scores the quiescence search's captures and promotions: winning and equal ones by their gain,
// the table's move first; those the exchange evaluation condemns are never searched.
void orderCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove);

// The same in steps, for a search that tries the first move before sorting the rest (most
// cutoffs come on the first move, and most exchange evaluations are then never needed):
// scoring leaves the captures that need an exchange evaluation open; the pick returns the index
// of the entry the sort will put first, evaluating only the exchanges that could decide it; the
// sort evaluates the rest and gives the order of a full ordering, the picked entry first.
void scoreCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove);
// Captures scored and picked without a table move (scoreCaptures and pickFirstCapture with
// NO_MOVE) given the scores they would have had with this one, and the index of the entry the
// sort will now put first: the quiescence search scores and picks while its table entry is
// still loading, and learns the move only then.
int favourHashCapture(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                      int first);
int pickFirstCapture(const BoardState& board, MoveEntry* list, int count, Move hashMove);
void sortCaptures(const BoardState& board, MoveEntry* list, int count, Move hashMove);
// The steps of the main search's ordering (MoveOrdering::scoreMoves scores).
int pickFirstMove(const BoardState& board, MoveEntry* list, int count);
void sortMoves(const BoardState& board, MoveEntry* list, int count);

// What cutoffs have taught the main search: per ply two killer moves (quiet moves that refuted
// a sibling) and a mate killer, and per side a history count for each from-to pair. They live
// for one search.
struct MoveOrdering {
    Move killerMove1[MAX_PLY + 1] = {};
    Move killerMove2[MAX_PLY + 1] = {};
    Move mateKiller[MAX_PLY + 1] = {};
    int32_t history[2][64][64] = {};

    // Scores the moves of a node of the main search at this ply and sorts them, best first.
    void orderMoves(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                    int ply) const;
    // Only the scores, exchanges left open (see pickFirstMove and sortMoves).
    void scoreMoves(const BoardState& board, MoveEntry* list, int count, Move hashMove,
                    int ply) const;
    // A move of the side to move in `board` that caused a cutoff with this score.
    void recordCutoff(const BoardState& board, Move move, int orderScore, int depth, int ply,
                      int score);
    void clear();
};
