// A long legal game for tests, the same on every run: random legal moves from the start
// position, never one that leaves the opponent without a legal reply, so the game goes on as
// long as asked (repetitions and the fifty-move rule do not end it). Queens appear from
// promotions, castling and en passant happen on the way; captures are rare.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"

inline bool hasLegalReply(BoardState& board) {
    MoveEntry list[MAX_MOVES];
    const int count = generateMoves(board, list);
    for (int i = 0; i < count; ++i) {
        const bool legal = makeMove(board, list[i].move) != 0;
        unmakeMove(board, list[i].move);
        if (legal) return true;
    }
    return false;
}

// `plies` half-moves as coordinate text, and the engine left in the final position.
inline std::vector<std::string> longGame(ChessBoard& engine, int plies, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::string> moves;
    engine.newGame();
    while (int(moves.size()) < plies) {
        engine.generateRootMoves();
        MoveEntry legal[MAX_MOVES];
        const int count =
            keepLegalMoves(engine.board, engine.rootMoves, int(engine.rootMoveCount), legal);
        // Captures are rare, so that the pieces stay on the board for most of the game.
        std::vector<Move> quiet, all;
        for (int i = 0; i < count; ++i) {
            const Move move = legal[i].move;
            makeMove(engine.board, move);
            if (hasLegalReply(engine.board)) {
                all.push_back(move);
                if (!moveCaptured(move)) quiet.push_back(move);
            }
            unmakeMove(engine.board, move);
        }
        const std::vector<Move>& pool = !quiet.empty() && random() % 16 != 0 ? quiet : all;
        const Move chosen = pool.empty() ? NO_MOVE : pool[random() % pool.size()];
        char text[8];
        moveToCoordinate(chosen, text);
        if (chosen == NO_MOVE || !engine.playCoordinateMove(text)) break;
        moves.push_back(text);
    }
    return moves;
}

inline std::string joined(const std::vector<std::string>& words, const std::string& blank = " ") {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : blank) + word;
    return text;
}
