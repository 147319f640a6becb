// The bench's total node count is the engine's signature: it changes exactly when the search
// behaves differently (ordering, pruning, extensions, evaluation, move generation). A change
// that should not alter the search must leave it as recorded here and in the README; one that
// should must update both.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <regex>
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

TEST(BenchSignature, TheDefaultBenchSearchesTheRecordedNodeCount) {
    int status = -1;
    const std::string output = runTools("bench", status);
    ASSERT_EQ(status, 0) << output;

    // One line per position, each with its nodes; the total is their sum.
    const std::regex positionLine(R"((\d+) nodes +(\d+)  \S)");
    unsigned long long sum = 0;
    int positions = 0;
    for (std::sregex_iterator it(output.begin(), output.end(), positionLine), end; it != end;
         ++it) {
        ++positions;
        EXPECT_EQ(std::stoi((*it)[1]), positions);
        sum += std::stoull((*it)[2]);
    }
    EXPECT_EQ(positions, BENCH_POSITIONS);

    std::smatch total;
    ASSERT_TRUE(std::regex_search(output, total, std::regex(R"(Total nodes: (\d+))"))) << output;
    EXPECT_EQ(std::stoull(total[1]), sum);
    EXPECT_EQ(std::stoull(total[1]), BENCH_SIGNATURE);
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(Time \(ms\): \d+)")));
    EXPECT_TRUE(std::regex_search(output, std::regex(R"(Nodes/second: \d+)")));
}

TEST(BenchSignature, ADepthArgumentSetsTheDepthAndWrongArgumentsAreRefused) {
    int status = -1;
    const std::string shallow = runTools("bench 2", status);
    ASSERT_EQ(status, 0);
    std::smatch total;
    ASSERT_TRUE(std::regex_search(shallow, total, std::regex(R"(Total nodes: (\d+))")));
    EXPECT_LT(std::stoull(total[1]), BENCH_SIGNATURE / 20);

    for (const char* wrong : {"bench 0", "bench x", "bench 65", "bench 3 4"}) {
        runTools(std::string(wrong) + " 2>/dev/null", status);
        EXPECT_EQ(status, 2) << wrong;
    }
}

} // namespace
