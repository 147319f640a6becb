// Constants the search's parts share: how the move stack is laid out per ply, the ply limit,
// and the node kinds handed from a node to its first child.
#pragma once

#include "board/types.h"

// Each ply writes its move list this many entries beyond its parent's, so no list can run
// into the next ply's whatever the position.
constexpr int PLY_STRIDE = MAX_MOVES;
// Nodes this far from the root are evaluated and not searched.
constexpr int PLY_LIMIT = MAX_PLY - 1;

// A principal-variation node's first child stays one; the two null-window kinds alternate.
constexpr uint8_t childKind(uint8_t kind) {
    return kind == NodePv ? NodePv : kind == NodeCut ? NodeAll : NodeCut;
}

constexpr int CHECK_EXTENSION = ONE_PLY;
constexpr int MATE_THREAT_EXTENSION = 4;
constexpr int SEVENTH_RANK_EXTENSION = ONE_PLY;
constexpr int RECAPTURE_EXTENSION = 6;

// A capture of a knight, bishop, rook or queen that answers a capture of a like piece (one of
// the capturer's own type) on the same square.
constexpr bool isRecapture(Move m, Move previous) {
    int captured = moveCaptured(m);
    return captured >= KNIGHT && captured <= QUEEN && moveCaptured(previous) != NO_PIECE &&
           moveCaptured(previous) == movePiece(previous) && moveTo(previous) == moveTo(m);
}

// The extension of a move just made by `mover`: check, a mate threat against the mover, a
// pawn reaching its seventh rank, a recapture; one ply at most in all.
constexpr int moveExtension(Move m, Move previous, int mover, bool givesCheck, bool mateThreat) {
    int ext = (givesCheck ? CHECK_EXTENSION : 0) + (mateThreat ? MATE_THREAT_EXTENSION : 0);
    if (movePiece(m) == PAWN && rankOf(moveTo(m)) == (mover == WHITE ? 6 : 1))
        ext += SEVENTH_RANK_EXTENSION;
    if (isRecapture(m, previous)) ext += RECAPTURE_EXTENSION;
    return ext < ONE_PLY ? ext : ONE_PLY;
}

// The variation of a move that raised the score: the move, then the child's variation.
inline void extendPv(SearchPv& pv, Move m, int score, const SearchPv& child) {
    uint32_t length = child.count < uint32_t(MAX_PLY - 1) ? child.count : uint32_t(MAX_PLY - 1);
    pv.moves[0] = m;
    pv.scores[0] = int16_t(score);
    for (uint32_t i = 0; i < length; ++i) {
        pv.moves[i + 1] = child.moves[i];
        pv.scores[i + 1] = child.scores[i];
    }
    pv.count = length + 1;
}
