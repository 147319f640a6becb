// Where each castling right's king and rook stand and which squares its castling needs, so that
// one generator, makeMove and unmakeMove serve the standard array and every Chess960 array
// alike. Castling stays the king's move to the g or c file with the castling flag; the rules
// tell which rook goes with it. Set up from the FEN, fixed for the whole game.
#pragma once

#include <cstdint>

#include "board/types.h"

// One castling right's squares: the king goes from kingFrom to the g or c file, the rook from
// rookFrom to the f or d file.
struct CastlingLane {
    // Every square king or rook crosses or lands on, other than their own two.
    Bitboard mustBeEmpty;
    // The king's squares from start to destination, both included: none may be attacked.
    Bitboard kingPath;
    Move move;
    uint8_t kingFrom;
    uint8_t kingTo;
    uint8_t rookFrom;
    uint8_t rookTo;
    // The rook stands beyond the king's destination off the corner (a b-file rook castling
    // long): it may shield the destination from a rook or queen on the rank, so that shield is
    // taken away when the destination is looked at.
    uint8_t rookShieldsDestination;
};

// How the FEN's castling field was written, and so how it is written back.
enum class CastlingNotation : uint8_t {
    Standard, // KQkq, the rooks in the corners and the king on e1/e8
    XFen,     // KQkq for the outermost rook of a side, the file letter for an inner one
    Shredder, // the rooks' file letters, upper case for White (HAha)
};

struct CastlingRules {
    // By right: WhiteKingSide, WhiteQueenSide, BlackKingSide, BlackQueenSide.
    CastlingLane lanes[4];
    // The right lost when a rook leaves the square or is captured on it (0 for most squares).
    uint8_t rightOfRookSquare[64];
    // Castling is written as the king taking its own rook (e1h1), as Chess960 GUIs expect.
    uint8_t chess960;
    // Kings on e1/e8 and the castling rooks in the corners: the array opening books know.
    uint8_t standardSquares;
    CastlingNotation notation;
};

// The right's index in lanes (0..3) and its bit in castleRights.
constexpr int WHITE_KING_LANE = 0;
constexpr int BLACK_KING_LANE = 2;
constexpr uint8_t laneRight(int lane) {
    return uint8_t(1u << lane);
}
constexpr int laneColour(int lane) {
    return lane < 2 ? WHITE : BLACK;
}
constexpr bool laneKingSide(int lane) {
    return (lane & 1) == 0;
}
constexpr int laneOf(int colour, bool kingSide) {
    return (colour == WHITE ? 0 : 2) + (kingSide ? 0 : 1);
}
// The lane of a castling move, from the king's destination (g1, c1, g8 or c8).
constexpr int laneOfKingTo(int kingTo) {
    return (rankOf(kingTo) == 0 ? 0 : 2) + (fileOf(kingTo) == 2 ? 1 : 0);
}

// The squares of a rank from `a` to `b`, both included.
constexpr Bitboard rankSpan(int a, int b) {
    const int low = a < b ? a : b;
    const int high = a < b ? b : a;
    Bitboard span = 0;
    for (int s = low; s <= high; ++s) span |= Bitboard(1) << s;
    return span;
}

constexpr CastlingLane makeLane(int lane, int kingFrom, int rookFrom) {
    const int backRank = laneColour(lane) == WHITE ? 0 : 7;
    const bool kingSide = laneKingSide(lane);
    const int kingTo = squareOf(kingSide ? 6 : 2, backRank);
    const int rookTo = squareOf(kingSide ? 5 : 3, backRank);
    const Bitboard own = Bitboard(1) << kingFrom | Bitboard(1) << rookFrom;
    CastlingLane result{};
    result.mustBeEmpty = (rankSpan(kingFrom, kingTo) | rankSpan(rookFrom, rookTo)) & ~own;
    result.kingPath = rankSpan(kingFrom, kingTo);
    result.move = makeMoveWord(kingFrom, kingTo, KING, 0, 0, MoveCastle);
    result.kingFrom = uint8_t(kingFrom);
    result.kingTo = uint8_t(kingTo);
    result.rookFrom = uint8_t(rookFrom);
    result.rookTo = uint8_t(rookTo);
    const int rookFile = fileOf(rookFrom);
    const bool beyond = kingSide ? rookFile > 6 : rookFile < 2;
    result.rookShieldsDestination = beyond && rookFile != 0 && rookFile != 7;
    return result;
}

// The rules of a position whose rights' rooks stand on these files (king files per colour).
constexpr CastlingRules makeCastlingRules(const int kingFile[2], const int rookFile[4],
                                          bool chess960, CastlingNotation notation) {
    CastlingRules rules{};
    bool standard = true;
    for (int lane = 0; lane < 4; ++lane) {
        const int colour = laneColour(lane);
        const int backRank = colour == WHITE ? 0 : 7;
        const int kingFrom = squareOf(kingFile[colour], backRank);
        const int rookFrom = squareOf(rookFile[lane], backRank);
        rules.lanes[lane] = makeLane(lane, kingFrom, rookFrom);
        rules.rightOfRookSquare[rookFrom] = laneRight(lane);
        standard =
            standard && kingFile[colour] == 4 && rookFile[lane] == (laneKingSide(lane) ? 7 : 0);
    }
    rules.chess960 = chess960 ? 1 : 0;
    rules.standardSquares = standard ? 1 : 0;
    rules.notation = notation;
    return rules;
}

// The standard array's rules: kings on e1/e8, rooks in the corners.
constexpr CastlingRules standardCastling(bool chess960) {
    constexpr int kingFiles[2] = {4, 4};
    constexpr int rookFiles[4] = {7, 0, 7, 0};
    return makeCastlingRules(kingFiles, rookFiles, chess960,
                             chess960 ? CastlingNotation::XFen : CastlingNotation::Standard);
}

struct CastleRookMove {
    int from;
    int to;
};
// The rook's part of a castling move, found from the king's destination.
constexpr CastleRookMove castleRook(const CastlingRules& rules, int kingTo) {
    const CastlingLane& lane = rules.lanes[laneOfKingTo(kingTo)];
    return CastleRookMove{lane.rookFrom, lane.rookTo};
}
