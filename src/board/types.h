// The vocabulary every part of Tarvok speaks: squares, colours, pieces, the 32-bit move word,
// move-list entries, scores and the principal-variation buffer.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Move = uint32_t;

// Squares: square = rank * 8 + file, a1 = 0, h1 = 7, a8 = 56, h8 = 63.
constexpr int squareOf(int file, int rank) {
    return rank * 8 + file;
}
constexpr int fileOf(int square) {
    return square & 7;
}
constexpr int rankOf(int square) {
    return square >> 3;
}

enum Square : int {
    A1,
    B1,
    C1,
    D1,
    E1,
    F1,
    G1,
    H1,
    A2,
    B2,
    C2,
    D2,
    E2,
    F2,
    G2,
    H2,
    A3,
    B3,
    C3,
    D3,
    E3,
    F3,
    G3,
    H3,
    A4,
    B4,
    C4,
    D4,
    E4,
    F4,
    G4,
    H4,
    A5,
    B5,
    C5,
    D5,
    E5,
    F5,
    G5,
    H5,
    A6,
    B6,
    C6,
    D6,
    E6,
    F6,
    G6,
    H6,
    A7,
    B7,
    C7,
    D7,
    E7,
    F7,
    G7,
    H7,
    A8,
    B8,
    C8,
    D8,
    E8,
    F8,
    G8,
    H8,
};

// Colours index every per-colour array: 0 is black, 1 is white; the opponent is c ^ 1.
constexpr int BLACK = 0;
constexpr int WHITE = 1;

// Piece types never carry a colour; the colour of a piece comes from bbColorPiece.
constexpr int NO_PIECE = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;

constexpr int pieceValue[7] = {0, 100, 325, 325, 500, 975, 0};
constexpr int phaseWeight[7] = {0, 0, 1, 1, 2, 4, 0};

// The coarse game stage the search and evaluation switch on: 0 opening ... 3 pawn ending.
constexpr uint8_t stageOfPhase(int phase) {
    return phase == 0 ? 3 : phase <= 8 ? 2 : phase <= 20 ? 1 : 0;
}

// Castling rights, a 4-bit set.
enum CastleRight : uint8_t {
    WhiteKingSide = 1,
    WhiteQueenSide = 2,
    BlackKingSide = 4,
    BlackQueenSide = 8,
};

// The move word: from (0-5), to (6-11), moving type (12-14), captured type (15-17),
// promotion type (18-20) and three flags. Castling is the king's two-square move.
enum MoveFlag : uint32_t {
    MoveCastle = 1u << 21,
    MoveDoublePush = 1u << 22,
    MoveEnPassant = 1u << 23,
};

constexpr Move NO_MOVE = 0;

constexpr Move makeMoveWord(int from, int to, int piece, int captured = 0, int promotion = 0,
                            uint32_t flags = 0) {
    return Move(from) | Move(to) << 6 | Move(piece) << 12 | Move(captured) << 15 |
           Move(promotion) << 18 | flags;
}
constexpr int moveFrom(Move m) {
    return int(m & 63);
}
constexpr int moveTo(Move m) {
    return int((m >> 6) & 63);
}
constexpr int movePiece(Move m) {
    return int((m >> 12) & 7);
}
constexpr int moveCaptured(Move m) {
    return int((m >> 15) & 7);
}
constexpr int movePromotion(Move m) {
    return int((m >> 18) & 7);
}
constexpr bool isCastle(Move m) {
    return (m & MoveCastle) != 0;
}
constexpr bool isDoublePush(Move m) {
    return (m & MoveDoublePush) != 0;
}
constexpr bool isEnPassant(Move m) {
    return (m & MoveEnPassant) != 0;
}

constexpr Move CASTLE_WHITE_KING = makeMoveWord(E1, G1, KING, 0, 0, MoveCastle);  // 0x206184
constexpr Move CASTLE_WHITE_QUEEN = makeMoveWord(E1, C1, KING, 0, 0, MoveCastle); // 0x206084
constexpr Move CASTLE_BLACK_KING = makeMoveWord(E8, G8, KING, 0, 0, MoveCastle);  // 0x206FBC
constexpr Move CASTLE_BLACK_QUEEN = makeMoveWord(E8, C8, KING, 0, 0, MoveCastle); // 0x206EBC

// One move of a move list; the generators write the move, the ordering writes the score.
struct MoveEntry {
    Move move;
    int32_t score;
};

// Room for one position's moves. No position of a real game has more than 218 moves, but the
// FEN reader accepts up to nine queens, rooks, bishops and knights a side; even then no side
// can have more than 9*27 + 9*14 + 9*13 + 9*8 + 8 + 8*12 + 2 = 664 pseudo-legal moves.
constexpr int MAX_MOVES = 768;
constexpr int MAX_PLY = 64;
constexpr int MOVE_STACK_SIZE = MAX_MOVES * MAX_PLY;

// Scores are centipawns from the side to move's point of view.
constexpr int MATE_SCORE = 32000;
constexpr int MATE_BOUND = 31744;
constexpr int INFINITE_SCORE = 32001;
constexpr int ONE_PLY = 8; // search depth is counted in eighths of a ply

// A mate score as moves to the mate for a report (plies rounded up to whole moves); any other
// score as it is.
constexpr int movesToMate(int score) {
    int magnitude = score < 0 ? -score : score;
    if (magnitude < MATE_BOUND) return score;
    int plies = MATE_SCORE - magnitude;
    return plies - plies / 2;
}

// The principal variation a search node hands to its parent; scores[i] is the score, from
// the mover's point of view, of the node where moves[i] was chosen. Only the first count
// entries mean anything: every search node has one of these, so a new one is made empty
// (count 0, no first move) without zeroing the arrays.
struct SearchPv {
    uint32_t count;
    Move moves[MAX_PLY];
    int16_t scores[MAX_PLY];

    SearchPv() { clear(); }
    void clear() {
        count = 0;
        moves[0] = NO_MOVE;
    }
};

enum NodeKind : uint8_t { NodePv = 0, NodeCut = 1, NodeAll = 2 };

constexpr const char* TARVOK_VERSION = "1.1b";
