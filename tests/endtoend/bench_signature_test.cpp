// The bench's total node count is the engine's signature: it changes exactly when the search
// behaves differently (ordering, pruning, extensions, evaluation, move generation). A change
// that should not alter the search must leave it as recorded here and in the README; one that
// should must update both.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

namespace {

constexpr unsigned long long BENCH_SIGNATURE = 9832275;
constexpr int BENCH_POSITIONS = 32;

// The output of a program of the build directory run with these arguments.
std::string runProgram(const std::string& program, const std::string& arguments, int& status) {
    const std::string command = std::string(TARVOK_BINARY_DIR) + "/" + program + " " + arguments;
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int raw = pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

std::string runTools(const std::string& arguments, int& status) {
    return runProgram("tarvok-tools", arguments, status);
}

// The number after `label` on the first line that starts with it, or -1.
long long numberAfter(const std::string& output, const std::string& label) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(label, 0) == 0) return std::stoll(line.substr(label.size()));
    return -1;
}

TEST(BenchSignature, TheDefaultBenchSearchesTheRecordedNodeCount) {
    int status = -1;
    const std::string output = runTools("bench", status);
    ASSERT_EQ(status, 0) << output;

    // One line per position, "N nodes COUNT  FEN"; the total is their sum.
    std::istringstream lines(output);
    std::string line;
    unsigned long long sum = 0;
    int positions = 0;
    while (std::getline(lines, line)) {
        int index = 0;
        unsigned long long nodes = 0;
        char fen[128] = {};
        if (std::sscanf(line.c_str(), "%d nodes %llu %127s", &index, &nodes, fen) != 3) continue;
        ++positions;
        EXPECT_EQ(index, positions);
        sum += nodes;
    }
    EXPECT_EQ(positions, BENCH_POSITIONS);

    const long long total = numberAfter(output, "Total nodes: ");
    EXPECT_EQ(total, (long long)sum);
    EXPECT_EQ(total, (long long)BENCH_SIGNATURE);
    EXPECT_GE(numberAfter(output, "Time (ms): "), 0);
    EXPECT_GE(numberAfter(output, "Nodes/second: "), 0);
}

TEST(BenchSignature, ADepthArgumentSetsTheDepthAndWrongArgumentsAreRefused) {
    int status = -1;
    const std::string shallow = runTools("bench 2", status);
    ASSERT_EQ(status, 0);
    const long long total = numberAfter(shallow, "Total nodes: ");
    EXPECT_GT(total, 0);
    EXPECT_LT(total, (long long)(BENCH_SIGNATURE / 20));

    for (const char* wrong : {"bench 0", "bench x", "bench 65", "bench 3 4"}) {
        runTools(std::string(wrong) + " 2>/dev/null", status);
        EXPECT_EQ(status, 2) << wrong;
    }
}

// How OpenBench's client reads a bench: line by line, the number of the last line that has
// "N nodes" or "nodes N" (and the same for nps), in any case; -1 when no line has it.
long long lastBenchNumber(const std::string& output, const std::string& word) {
    const std::regex pattern("(\\d+)\\s+" + word + "|" + word + "\\s+(\\d+)", std::regex::icase);
    long long number = -1;
    std::istringstream lines(output);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line))
        if (std::regex_search(line, match, pattern))
            number = std::stoll(match[1].matched ? match[1].str() : match[2].str());
    return number;
}

// The engine's own bench (tarvok bench) is the tools' bench, and it ends with the node count
// and the speed in the form testing frameworks read.
TEST(BenchSignature, TheEngineBenchIsTheToolsBenchReadableByTestingFrameworks) {
    int status = -1;
    const std::string engine = runProgram("tarvok", "bench", status);
    ASSERT_EQ(status, 0) << engine;
    EXPECT_EQ(lastBenchNumber(engine, "nodes"), (long long)BENCH_SIGNATURE) << engine;
    EXPECT_GT(lastBenchNumber(engine, "nps"), 0) << engine;
    EXPECT_EQ(numberAfter(engine, "Total nodes: "), (long long)BENCH_SIGNATURE);

    // Line for line the tools' table at another depth, then the two closing lines.
    const std::string shallowEngine = runProgram("tarvok", "bench 5", status);
    ASSERT_EQ(status, 0);
    const std::string shallowTools = runTools("bench 5", status);
    auto withoutTimes = [](const std::string& output) {
        return std::regex_replace(output, std::regex("(Time \\(ms\\)|Nodes/second): \\d+|\\d+ nps"),
                                  "");
    };
    const long long total = numberAfter(shallowTools, "Total nodes: ");
    EXPECT_EQ(withoutTimes(shallowEngine),
              withoutTimes(shallowTools) + std::to_string(total) + " nodes\n\n");

    for (const char* wrong : {"bench 0", "bench x", "bench 65", "bench 3 4"}) {
        runProgram("tarvok", std::string(wrong) + " 2>/dev/null </dev/null", status);
        EXPECT_EQ(status, 2) << wrong;
    }
}
} // namespace
