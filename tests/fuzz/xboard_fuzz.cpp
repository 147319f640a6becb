// Fuzz target: the xboard command dispatcher, driving the real engine through the command loop
// after an "xboard" line, with every search held to two plies.
#include "sessiondriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    session_driver::run(session_driver::rewriteXboard(input), protocol_lines::isXboardLine);
    return 0;
}
