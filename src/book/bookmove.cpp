// The engine's side of the opening book: asking it for the current position and making sure
// that what it answers is a legal move there.
#include <cstdlib>

#include "board/chessboard.h"
#include "board/makemove.h"

namespace {
// Book draws: 0..32767 from the C library generator, which startThinking seeds from the clock.
int drawBookRandom() {
    return std::rand() % 32768;
}
} // namespace

Move ChessBoard::bookMove() {
    const Move stored = openingBook.chooseMove(board.hashKey, drawBookRandom);
    if (stored == NO_MOVE) return NO_MOVE;
    // A book built with other keys, or a damaged one, can name a move that does not exist
    // here; only a legal move of the position is played, in the engine's own move word.
    generateRootMoves();
    return legalRootMove(moveFrom(stored), moveTo(stored), movePromotion(stored));
}

Move ChessBoard::legalRootMove(int from, int to, int promotion) {
    for (uint32_t i = 0; i < rootMoveCount; ++i) {
        const Move move = rootMoves[i].move;
        if (moveFrom(move) != from || moveTo(move) != to || movePromotion(move) != promotion)
            continue;
        const bool legal = makeMove(board, move) == 1;
        unmakeMove(board, move);
        if (legal) return move;
    }
    return NO_MOVE;
}
