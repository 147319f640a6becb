// Fuzz target: the test-suite line parser, and the runner on a whole file with searches held
// to a few hundred nodes. The parser must move forward on every test it finds and keep every
// field inside its buffer, whatever the line lacks.
#include <cstring>

#include "fuzzsupport.h"
#include "tools/testsuite.h"

namespace {
// The pieces the runner reads: at most 255 characters, the line feed included.
void checkParser(const std::string& file) {
    size_t start = 0;
    while (start < file.size()) {
        size_t end = file.find('\n', start);
        size_t length = (end == std::string::npos ? file.size() : end + 1) - start;
        if (length > 255) length = 255;
        const std::string piece = file.substr(start, length);
        start += length;
        const char* line = piece.c_str();
        const int lineLength = int(std::strlen(line));
        SuiteTest test;
        int tests = 0;
        for (int at = nextSuiteTest(line, 0, test), from = 0; at >= 0;
             from = at, at = nextSuiteTest(line, at, test)) {
            FUZZ_CHECK(at > from && at <= lineLength, "the scan does not move on");
            FUZZ_CHECK(std::strlen(test.position) < sizeof test.position &&
                           std::strlen(test.expected) < sizeof test.expected &&
                           std::strlen(test.id) < sizeof test.id,
                       "a field overran its buffer");
            FUZZ_CHECK(++tests <= lineLength, "more tests than characters");
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CapturedOutput* output = new CapturedOutput;
    const std::string file(reinterpret_cast<const char*>(data), size);
    checkParser(file);

    MemoryFile suite(file);
    QuietEngine& e = quietEngine();
    e.limits.set(LimitNodes, 300);
    FUZZ_CHECK(runTestSuite(e, suite.path().c_str()), "run");
    output->take();
    return 0;
}
