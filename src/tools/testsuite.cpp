#include "tools/testsuite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "engine/chessboard.h"
#include "movegen/movegen.h"

namespace {
// A line is read in pieces of at most this many characters, each counted as a line.
constexpr int SUITE_LINE_SIZE = 256;

// Copies text[begin, end) into a buffer of `size` bytes, cut to fit.
void copyField(char* out, size_t size, const char* text, size_t begin, size_t end) {
    size_t length = end > begin ? end - begin : 0;
    if (length > size - 1) length = size - 1;
    std::memcpy(out, text + begin, length);
    out[length] = '\0';
}
} // namespace

int nextSuiteTest(const char* line, int from, SuiteTest& test) {
    size_t length = std::strlen(line);
    // The scan looks at every character but the last for the two letters "bm".
    size_t at = size_t(from);
    while (at + 1 < length && !(line[at] == 'b' && line[at + 1] == 'm')) ++at;
    if (at + 1 >= length) return -1;

    copyField(test.position, sizeof test.position, line, 0, at);
    // Expected moves: from the third character after "bm" up to the ';'. A line without
    // the ';' keeps what is left of it, the line feed excepted.
    size_t movesBegin = std::min(at + 3, length);
    const char* semicolon = std::strchr(line + movesBegin, ';');
    size_t lineEnd = std::strcspn(line, "\r\n");
    size_t movesEnd = semicolon ? size_t(semicolon - line) : std::max(lineEnd, movesBegin);
    copyField(test.expected, sizeof test.expected, line, movesBegin, movesEnd);
    if (!semicolon) {
        test.id[0] = '\0';
        return int(length);
    }
    // The id: six characters after the ';' (past "; id \"") up to the closing quote, or
    // the rest of the line when the quote is missing.
    size_t idBegin = std::min(movesEnd + 6, length);
    const char* quote = std::strchr(line + idBegin, '"');
    size_t idEnd = quote ? size_t(quote - line) : std::max(lineEnd, idBegin);
    copyField(test.id, sizeof test.id, line, idBegin, idEnd);
    return quote ? int(idEnd + 1) : int(length);
}

bool runTestSuite(ChessBoard& engine, const char* fileName, const SearchLimits& runLimits) {
    std::FILE* file = std::fopen(fileName, "r");
    if (!file) {
        std::fprintf(stderr, "Cannot open the test suite file %s\n", fileName);
        return false;
    }
    // Every position is searched under a new game's limits, with the limit of the run (the
    // time per position given on the command line) carried over.
    SearchLimits limits = newGameLimits();
    limits.limitMode = runLimits.limitMode;
    limits.depthLimit = runLimits.depthLimit;
    limits.nodeLimit = runLimits.nodeLimit;
    limits.moveTimeLimit = runLimits.moveTimeLimit;
    engine.newGame();
    std::printf("Tarvok version %s\n\n", TARVOK_VERSION);
    std::printf("Test suite : %s\n\n", fileName);

    // Only the tests count: comment and blank lines name no best move, so they can neither
    // be solved nor fail, and the score is always solved out of solved plus listed.
    int positions = 0, solved = 0;
    std::vector<std::string> failed;
    char line[SUITE_LINE_SIZE];
    while (std::fgets(line, sizeof line, file)) {
        SuiteTest test;
        for (int at = nextSuiteTest(line, 0, test); at >= 0; at = nextSuiteTest(line, at, test)) {
            ++positions;
            std::printf("%s\n", std::string(79, '-').c_str());
            std::printf("%s bm %s; id %s;\n\n", test.position, test.expected, test.id);
            engine.clearTable();
            if (!engine.setupFromFen(test.position)) {
                std::printf("ERROR : bad FEN !\n");
                failed.push_back(test.id);
                continue;
            }
            // SAN names a from square only against moves that can really be played, so a
            // pinned piece never makes another piece's move look ambiguous.
            MoveEntry candidates[MAX_MOVES];
            int candidateCount = keepLegalMoves(engine.board, engine.rootMoves,
                                                int(engine.rootMoveCount), candidates);
            engine.go(limits);
            char san[32];
            moveToSan(engine.bestMove, san, candidates, candidateCount);
            if (std::strstr(test.expected, san))
                ++solved;
            else
                failed.push_back(test.id);
        }
    }
    std::printf("\nScore = %d / %d\n", solved, positions);
    std::printf("\nBad results : \n\n");
    for (const std::string& id : failed) std::printf("%s\n", id.c_str());
    std::fclose(file);
    return true;
}

bool runTestSuite(ChessBoard& engine, const char* fileName) {
    return runTestSuite(engine, fileName, SearchLimits(engine.limits));
}
