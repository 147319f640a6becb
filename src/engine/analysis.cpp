// Analysis: the engine thinks about the position on the board for as long as the user looks at
// it, without playing a move, while the GUI keeps control of the game.
#include "engine/chessboard.h"

void ChessBoard::analyse() {
    // The game's own limits (a depth, a time per move, the clocks) return for its next move.
    const SearchLimits gameLimits = limits;
    limits.set(LimitInfinite, 0);
    thinking = 1;
    searcher.nodeCount = 0;
    onSearchStart();
    searcher.search(); // the search leaves the board as it found it
    thinking = 0;
    limits = gameLimits;
}
