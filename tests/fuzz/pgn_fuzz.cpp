// Fuzz target: the PGN reader of the book builder. The first byte chooses the line length
// (1 to 32 half-moves), the second the minimum number of games (0 to 3); the rest is the PGN
// collection. The book built from it must load again, and its counts must agree.
#include "book/bookbuilder.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int plies = 1 + data[0] % OPENING_LINE_MAX_MOVES;
    const int minGames = data[1] % 4;
    MemoryFile pgn(data + 2, size - 2);
    MemoryFile bookFile;

    QuietEngine& e = quietEngine();
    e.openingBook.clear();
    BookBuildReport report;
    FUZZ_CHECK(e.buildBook(pgn.path(), bookFile.path(), plies, minGames, &report), "build");
    FUZZ_CHECK(report.gamesRecorded + report.gamesSkipped + report.gamesOfOtherVariants <=
                   report.gamesRead,
               "games");
    FUZZ_CHECK(report.linesKept <= report.lines && report.linesUnreadable <= report.linesKept,
               "lines");
    FUZZ_CHECK(report.positions <= report.moves, "positions without moves");

    OpeningBook book;
    FUZZ_CHECK(book.load(bookFile.path()), "the built book does not load");
    FUZZ_CHECK(book.positions().size() == report.positions, "positions in the file");

    // The line table alone, read again, comes out the same.
    OpeningLineTable lines;
    FUZZ_CHECK(collectOpeningLines(pgn.path(), plies, lines), "collect");
    FUZZ_CHECK(lines.size() == report.lines, "lines read twice differ");
    for (uint32_t i = 0; i < lines.size(); ++i) {
        FUZZ_CHECK(lines[i].parent == NO_LINE || lines[i].parent < i, "a line before its parent");
        FUZZ_CHECK(lines[i].moveCount == lineMoves(lines, i).size(), "line length");
        FUZZ_CHECK(lines[i].moveCount <= uint32_t(plies), "line longer than asked");
    }
    e.openingBook.clear();
    return 0;
}
