// A started engine without a front end for the board, move generation and perft tests: the
// undo stack allocated, a small transposition table, a new game.
#pragma once

#include <memory>
#include <string>

#include "board/makemove.h"
#include "engine/chessboard.h"
#include "engine/silentengine.h"

using BoardTestEngine = SilentEngine;

inline std::unique_ptr<BoardTestEngine> startedBoardEngine() {
    auto engine = std::make_unique<BoardTestEngine>();
    engine->board.ensureUndoRoom(576);
    engine->hashTable.init(2);
    engine->newGame();
    return engine;
}

constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr const char* KIWIPETE_FEN =
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* EN_PASSANT_PINS_FEN = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr const char* CHECKS_FEN =
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";

// Plays coordinate moves separated by blanks; false at the first one that is refused.
inline bool playMoves(ChessBoard& engine, const std::string& moves) {
    size_t start = 0;
    while (start < moves.size()) {
        size_t end = moves.find(' ', start);
        if (end == std::string::npos) end = moves.size();
        if (end > start && !engine.playCoordinateMove(moves.substr(start, end - start).c_str()))
            return false;
        start = end + 1;
    }
    return true;
}

// The legal move of `engine`'s root list between two squares (promotion to `promo` if given).
inline Move findRootMove(const ChessBoard& engine, int from, int to, int promo = 0) {
    for (uint32_t i = 0; i < engine.rootMoveCount; ++i) {
        Move m = engine.rootMoves[i].move;
        if (moveFrom(m) == from && moveTo(m) == to && movePromotion(m) == promo) return m;
    }
    return NO_MOVE;
}
