// Fuzz target: the book loader. The bytes are a book file. A file the loader refuses leaves the
// table as it was; one it takes must survive a save and a second load unchanged, and every
// move it holds is offered only when it is legal where it is asked. Read as a book of either
// format, the file fills one book at most, and a polyglot book offers legal moves only.
#include "book/bookfile.h"
#include "fuzzsupport.h"

namespace {
int fixedRandom() {
    static unsigned state = 12345;
    state = state * 1103515245u + 12345u;
    return int(state >> 16) & 0x7fff;
}

bool sameTable(const OpeningBook& a, const OpeningBook& b) {
    if (a.positions().size() != b.positions().size()) return false;
    auto other = b.positions().begin();
    for (const BookPosition& p : a.positions()) {
        const BookPosition q = *other;
        ++other;
        if (p.key != q.key || p.moveCount != q.moveCount) return false;
        for (uint32_t m = 0; m < p.moveCount; ++m)
            if (p.entries[m].move != q.entries[m].move ||
                p.entries[m].games != q.entries[m].games ||
                p.entries[m].whitePercent != q.entries[m].whitePercent ||
                p.entries[m].blackPercent != q.entries[m].blackPercent)
                return false;
    }
    return true;
}

// The engine asks the book in the start position and after 1. e4: only legal moves come out.
void checkBookMoves(QuietEngine& e) {
    e.newGame();
    for (const char* reply : {"", "e2e4"}) {
        if (*reply) e.playCoordinateMove(reply);
        const uint64_t key = e.board.hashKey;
        const Move move = e.bookMove();
        FUZZ_CHECK(e.board.hashKey == key, "asking the book changed the position");
        if (move != NO_MOVE)
            FUZZ_CHECK(e.legalRootMove(moveFrom(move), moveTo(move), movePromotion(move)) == move,
                       "the book offered a move that is not legal");
    }
}

void checkEitherFormat(const MemoryFile& file) {
    QuietEngine& e = quietEngine();
    const char* problem = loadBookFile(file.path(), e.openingBook, e.polyglotBook);
    FUZZ_CHECK(e.openingBook.empty() || e.polyglotBook.empty(), "the file filled both books");
    if (problem)
        FUZZ_CHECK(e.openingBook.empty() && e.polyglotBook.empty(), "a refused file left moves");
    else if (!e.polyglotBook.empty())
        checkBookMoves(e);
    e.openingBook.clear();
    e.polyglotBook.clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    checkEitherFormat(file);
    OpeningBook book;
    if (!book.load(file.path())) {
        FUZZ_CHECK(book.empty(), "a refused book file left entries behind");
        return 0;
    }
    size_t positions = book.positions().size();
    for (const BookPosition& position : book.positions()) {
        FUZZ_CHECK(position.moveCount <= uint32_t(BOOK_MOVES_PER_POSITION), "too many moves");
        FUZZ_CHECK(book.find(position.key).has_value(), "a loaded key is not found");
        const Move move = book.chooseMove(position.key, fixedRandom);
        bool listed = false;
        for (uint32_t m = 0; m < position.moveCount; ++m)
            listed |= position.entries[m].move == move;
        FUZZ_CHECK(listed, "the chosen move is none of the position's moves");
    }

    // Loading the same file again adds nothing new: the first counts stay.
    FUZZ_CHECK(book.load(file.path()) && book.positions().size() == positions, "second load");

    // Saved and loaded again, the table is the same.
    MemoryFile saved;
    FUZZ_CHECK(book.save(saved.path()), "save");
    OpeningBook again;
    FUZZ_CHECK(again.load(saved.path()), "the saved book does not load");
    FUZZ_CHECK(sameTable(book, again), "the saved book differs from the loaded one");

    QuietEngine& e = quietEngine();
    e.openingBook.clear();
    FUZZ_CHECK(e.openingBook.load(file.path()), "load into the engine");
    checkBookMoves(e);
    e.openingBook.clear();
    return 0;
}
