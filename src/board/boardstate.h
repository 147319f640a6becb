// The board state: one chess position with everything makeMove and unmakeMove keep up to date
// incrementally, plus the undo stack. It knows nothing of the search. A plain value: the keys it
// is hashed with are the process's one read-only table (board/zobrist.h), so a copy is a board
// of its own, as a search that works on its own copy of the root needs.
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/types.h"

// One position: every field a move changes, kept up to date incrementally by makeMove. A
// plain value, saved whole in the undo record, so that unmaking a move is one copy back. It
// has no member initialisers (BoardState's constructor gives the empty board's values): a
// plain old data base keeps BoardState's own members out of its tail padding, which the copy
// writes.
struct PositionState {
    Bitboard bbAllPiece;
    Bitboard bb90R; // files as contiguous bytes
    Bitboard bb45R; // a1-h8 diagonals contiguous
    Bitboard bb45L; // a8-h1 diagonals contiguous
    Bitboard bbColorPiece[2];
    Bitboard bbPiece[2][7];
    uint64_t hashKey;
    uint8_t pieceAt[64];
    uint8_t kingSquare[2];
    uint8_t castleRights;
    uint8_t sideToMove;
    uint8_t epFile; // file + 1 after a double push, 0 when there is none
    uint8_t fiftyCounter;
    uint16_t material[2];
    uint8_t pieceCount[2][7];
    uint8_t gameStage;
    uint8_t phase;
};

static_assert(std::is_trivial_v<PositionState> && std::is_standard_layout_v<PositionState>,
              "a plain old data position, whose copy covers no member of a derived class");

// Copies a position in 16-byte pieces written out one by one (and an 8-byte one to end):
// compilers make a plain copy of this size a call of memcpy or a `rep movs`, both slow to start
// for a copy made at every node.
template <std::size_t... Piece>
inline void copyPieces(unsigned char* to, const unsigned char* from,
                       std::index_sequence<Piece...>) {
    (std::memcpy(to + 16 * Piece, from + 16 * Piece, 16), ...);
}
inline void copyPosition(PositionState& to, const PositionState& from) {
    constexpr std::size_t size = sizeof(PositionState);
    static_assert(size % 8 == 0, "a position is whole 8-byte words");
    unsigned char* out = reinterpret_cast<unsigned char*>(&to);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(&from);
    copyPieces(out, in, std::make_index_sequence<size / 16>());
    if constexpr (size % 16 != 0) std::memcpy(out + size - 8, in + size - 8, 8);
}

// One record per made move (or null move); the search writes checkFlag and nodeKind for the
// position the record leads to.
struct UndoRecord {
    // The position before the move; a null move keeps only the key, the en-passant file and
    // the fifty-move count, all it changes besides the side to move.
    PositionState before;
    Move move; // 0 for the search's null move
    uint8_t checkFlag;
    uint8_t nodeKind;
};

// Enough for the deepest search path (search plies, quiescence plies and the principal-
// variation replay) on top of the game moves.
constexpr uint32_t SEARCH_UNDO_ROOM = 4 * MAX_PLY;

struct BoardState : PositionState {
    BoardState() : PositionState{} {
        castleRights = 15;
        sideToMove = WHITE;
    }

    uint8_t inCheck = 0; // set by whoever last generated this position's move list
    uint32_t undoCount = 0;
    // The castling rights' king and rook squares, set up with the position.
    CastlingRules castling = standardCastling(false);
    // The undo stack is sized by ensureUndoRoom outside the search, never while searching;
    // game moves and the search path share it.
    std::vector<UndoRecord> undoStack;

    // Empties the position (kingSquare is left as it was).
    void clear();
    // Makes sure `extra` more records fit above undoCount.
    void ensureUndoRoom(uint32_t extra);
    // Puts a piece on an empty square while a position is being set up: bitboards, the four
    // occupancies, pieceAt, material, phase, piece count and, for a king, kingSquare. The key
    // and the stage are left to the caller.
    void putPiece(int square, int colour, int type);

    Occupancy occupancy() const { return Occupancy{bbAllPiece, bb90R, bb45R, bb45L}; }
    void toggleOccupancy(int s) {
        bbAllPiece ^= Bitboard(1) << s;
        bb90R ^= rot90Bit.v[s];
        bb45R ^= rot45RBit.v[s];
        bb45L ^= rot45LBit.v[s];
    }

    Bitboard rankLookup(int s) const { return rankAttackSet(s, bbAllPiece); }
    Bitboard fileLookup(int s) const { return fileAttackSet(s, bb90R); }
    Bitboard diag45RLookup(int s) const { return diag45RAttackSet(s, bb45R); }
    Bitboard diag45LLookup(int s) const { return diag45LAttackSet(s, bb45L); }
    Bitboard rookAttacksFrom(int s) const { return rankLookup(s) | fileLookup(s); }
    Bitboard bishopAttacksFrom(int s) const { return diag45RLookup(s) | diag45LLookup(s); }
    Bitboard queenAttacksFrom(int s) const { return rookAttacksFrom(s) | bishopAttacksFrom(s); }

    bool hasKing(int colour) const { return bbPiece[colour][KING] != 0; }
};

// The key of the position computed from scratch (used by set-up and by the consistency check).
uint64_t computeKey(const BoardState& board);

// Every invariant of a board that describes a position: the bitboards, the rotated
// occupancies, pieceAt, counts, material, phase, stage, king squares and the key. Returns
// false and describes the first broken one in `why` (when given).
bool checkBoard(const BoardState& board, const char** why = nullptr);
