// Analysis: the engine thinks about the position on the board for as long as the user looks at
// it, without playing a move, while the GUI keeps control of the game.
#include "engine/chessboard.h"

void ChessBoard::analyse() {
    // Without a limit; the game's own limits (a depth, a time per move, the clocks) are left
    // for its next move.
    SearchLimits endless = newGameLimits();
    endless.mode = SearchMode::Analyse;
    endless.set(LimitInfinite, 0);
    thinking = 1;
    searcher.nodeCount = 0;
    onSearchStart();
    team.search(searcher, searchRoot(endless), endless, settings);
    team.finish();
    thinking = 0;
}
