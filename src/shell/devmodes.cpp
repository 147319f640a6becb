/*
 * Runs a test suite on an engine made for that run alone, with a fixed time per position.
 */
#include "shell/devmodes.h"

#include <cstdint>

#include "engine/silentengine.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "tools/testsuite.h"

SearchLimits testSuiteLimits(int seconds) {
    if (seconds < 0) seconds = 5;
    // Whole seconds as microseconds, held at the top of the 32-bit field.
    int64_t micros = clampNumber(int64_t(seconds) * 1000000, 0, UINT32_MAX);
    SearchLimits limits = newGameLimits();
    // The field is signed but carries unsigned microseconds: 3000 seconds are 3000000000, above
    // INT32_MAX, and go in as the same 32 bits.
    limits.set(LimitMoveTime, int32_t(uint32_t(micros)));
    return limits;
}

int testSuiteTool(Shell& shell, const char* fileName, int seconds, bool chess960) {
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    startToolEngine(*engine, shell.configuredSettings());
    engine->setChess960(chess960);
    reportToConsole(*engine);
    return runTestSuite(*engine, fileName, testSuiteLimits(seconds)) ? 1 : 2;
}
