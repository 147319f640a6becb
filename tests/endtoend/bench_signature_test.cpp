// The bench's total node count is the engine's signature: it changes exactly when the search
// behaves differently (ordering, pruning, extensions, evaluation, move generation). A change
// that should not alter the search must leave it as recorded here and in the README; one that
// should must update both.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

constexpr unsigned long long BENCH_SIGNATURE = 9832275;
constexpr int BENCH_POSITIONS = 32;

std::string runTools(const std::string& arguments, int& status) {
    const std::string command = std::string(TARVOK_BINARY_DIR) + "/tarvok-tools " + arguments;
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

} // namespace
