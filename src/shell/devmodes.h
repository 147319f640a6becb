// The developer modes of the command line that need the shell's engine.
#pragma once

#include "search/limits.h"

class Shell;

// The limits of a test-suite run of `seconds` per position (a negative value counts as 5).
SearchLimits testSuiteLimits(int seconds);

// The test-suite command-line mode: creates and starts the engine, searches `seconds` per
// position (a negative value counts as 5) and runs the file. Returns the exit status: 1 after
// a run, 2 when the file cannot be opened.
int testSuiteTool(Shell& shell, const char* fileName, int seconds, bool chess960 = false);
