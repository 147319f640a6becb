// The engine's side of the opening book: asking it for the current position and making sure
// that what it answers is a legal move there.
#include <cstdlib>

#include "book/bookbuilder.h"
#include "engine/chessboard.h"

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

bool ChessBoard::buildBook(const std::string& pgnFile, const std::string& bookFile, int plies,
                           int minGames, BookBuildReport* report) {
    OpeningLineTable lines;
    BookBuildReport ownReport;
    BookBuildReport& counts = report ? *report : ownReport;
    if (!collectOpeningLines(pgnFile, plies, lines, &counts)) return false;
    // The lines start from the start position, and the game is a new one afterwards.
    newGame();
    const bool saved = buildBookFromLines(board, lines, minGames, openingBook, bookFile, counts);
    newGame();
    return saved;
}
