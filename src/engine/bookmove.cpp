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

// Of the polyglot book's moves for the position, those legal here (a key shared with another
// position, or a damaged entry, can name others) compete by their weights.
Move polyglotBookMove(ChessBoard& engine) {
    const PolyglotBook::Moves stored = engine.polyglotBook.find(polyglotKey(engine.board));
    if (stored.count == 0) return NO_MOVE;
    engine.generateRootMoves();
    Move moves[MAX_MOVES];
    uint32_t weights[MAX_MOVES];
    size_t count = 0;
    for (const PolyglotEntry& entry : stored) {
        const PolyglotMove move = decodePolyglotMove(entry.move, engine.board);
        const Move legal = engine.legalRootMove(move.from, move.to, move.promotion);
        if (legal == NO_MOVE || count == MAX_MOVES) continue;
        moves[count] = legal;
        weights[count++] = entry.weight;
    }
    const size_t chosen = chooseByWeight(weights, count, engine.polyglotBook.draw());
    return chosen < count ? moves[chosen] : NO_MOVE;
}
} // namespace

Move ChessBoard::bookMove() {
    // The books hold standard chess: a Chess960 array, even where its key happens to match,
    // has other castling.
    if (!board.castling.standardSquares) return NO_MOVE;
    if (!polyglotBook.empty()) return polyglotBookMove(*this);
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
