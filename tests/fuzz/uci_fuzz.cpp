// Fuzz target: the UCI command dispatcher, driving the real engine through the command loop
// after a "uci" line, with every search held to a few hundred nodes.
#include "sessiondriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    session_driver::run(session_driver::rewriteUci(input), protocol_lines::isUciLine);
    return 0;
}
