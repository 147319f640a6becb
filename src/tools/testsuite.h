// The test-suite runner: every position of an EPD-style file is searched for a fixed time and
// the engine's move is compared with the expected ones.
#pragma once

class ChessBoard;
struct SearchLimits;

// Runs the file with the limit of these limits (the engine's own, when none are given) and
// prints the positions, the search reports, the score and the failed ids. False (and a message
// on stderr) when the file cannot be opened.
bool runTestSuite(ChessBoard& engine, const char* fileName, const SearchLimits& limits);
bool runTestSuite(ChessBoard& engine, const char* fileName);

// One test cut out of a line: position text, expected moves and id, each cut to fit.
struct SuiteTest {
    char position[256];
    char expected[16];
    char id[256];
};

// Finds the next test at or after `from` in `line` (a best-move operation "bm"). Returns the
// index where the scan goes on, or -1 when the line holds no further test.
int nextSuiteTest(const char* line, int from, SuiteTest& test);
