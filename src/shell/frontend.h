// The console form of the search reports (test-suite runs); the protocols' forms are with
// their sessions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/types.h"

class ChessBoard;

// The console form of a search report, ending with a line feed, written into `out`. The score
// is the variation's first.
void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros);

// The engine's iteration reports printed in the console's form on standard output.
void reportToConsole(ChessBoard& engine);
