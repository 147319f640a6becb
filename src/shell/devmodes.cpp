#include "shell/devmodes.h"

#include <cstdint>

#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "tools/testsuite.h"

int testSuiteTool(Shell& shell, const char* fileName, int seconds) {
    ChessBoardUCI& engine = shell.createEngine(false);
    if (seconds < 0) seconds = 5;
    // Whole seconds as microseconds, held at the top of the 32-bit field.
    int64_t micros = clampNumber(int64_t(seconds) * 1000000, 0, UINT32_MAX);
    engine.setSearchLimit(LimitMoveTime, int32_t(uint32_t(micros)));
    return runTestSuite(engine, fileName) ? 1 : 2;
}
