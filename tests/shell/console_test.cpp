// Reading command lines: fgets semantics on the reader thread's queue, the carriage return
// dropped before a line feed, and the never-blocking test for a waiting line that the search
// relies on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/console.h"

namespace {
class PipeInput {
  public:
    PipeInput() { EXPECT_EQ(::pipe(fds_), 0); }
    ~PipeInput() {
        closeWriter();
        ::close(fds_[0]);
    }
    int reader() const { return fds_[0]; }
    void write(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), ssize_t(text.size()));
    }
    void closeWriter() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

  private:
    int fds_[2] = {-1, -1};
};

TEST(ConsoleInput, LongLineArrivesInPiecesOfAtMost4095Characters) {
    PipeInput pipe;
    ConsoleInput input(pipe.reader());
    std::string longLine(5000, 'x');
    longLine[4094] = 'A';
    longLine[4095] = 'B';
    pipe.write(longLine + "\nnext\n");
    pipe.closeWriter();
    char line[4096];
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_EQ(std::string(line).size(), 4095u);
    EXPECT_EQ(line[4094], 'A');
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_EQ(std::string(line), "B" + std::string(904, 'x') + "\n");
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "next\n");
    EXPECT_FALSE(input.readLine(line, sizeof line));
}

TEST(ConsoleInput, LastLineWithoutLineFeedIsDeliveredThenTheEnd) {
    PipeInput pipe;
    ConsoleInput input(pipe.reader());
    pipe.write("quit");
    pipe.closeWriter();
    char line[16];
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "quit");
    EXPECT_FALSE(input.readLine(line, sizeof line));
    EXPECT_FALSE(input.readLine(line, sizeof line));
}

// The reader thread takes what the pipe holds in its own time: give it that time.
bool availableWithin(ConsoleInput& input, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!input.inputAvailable()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(ConsoleInput, AvailableOnlyWhenAWholeLineWaitsOrTheInputEnded) {
    PipeInput pipe;
    ConsoleInput input(pipe.reader());
    EXPECT_FALSE(input.inputAvailable()); // an open, empty pipe: would block
    pipe.write("isr");
    // The start of a line is not yet a command: the search must not wait for its end.
    EXPECT_FALSE(availableWithin(input, 50));
    pipe.write("eady\nstop\n");
    EXPECT_TRUE(availableWithin(input, 5000));
    char line[64];
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "isready\n");
    EXPECT_TRUE(input.inputAvailable()); // "stop" waits in the queue
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "stop\n");
    EXPECT_FALSE(input.inputAvailable());
    pipe.closeWriter();
    EXPECT_TRUE(availableWithin(input, 5000)); // the end is seen, to be read
    EXPECT_FALSE(input.readLine(line, sizeof line));
    EXPECT_TRUE(input.inputAvailable());
}

// Windows GUIs end their lines with CR LF: one CR right before the line feed goes, any other
// stays (blanks and tabs too), also when the CR and the line feed arrive in separate reads.
TEST(ConsoleInput, OneCarriageReturnBeforeTheLineFeedIsDropped) {
    struct Case {
        const char* name;
        std::vector<std::string> writes; // each a write of its own
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"CR LF", {"uci\r\nisready\r\n"}, {"uci\n", "isready\n"}},
        {"two CRs, one goes", {"isready\r\r\n"}, {"isready\r\n"}},
        {"blanks and tabs stay", {"go \t\r\n"}, {"go \t\n"}},
        {"CR inside the line stays", {"a\rb\n\r\r"}, {"a\rb\n", "\r\r"}},
        {"CR at the end of input stays", {"quit\r"}, {"quit\r"}},
        {"CR and LF in two reads", {"uci\r", "\nxboard\r", "x\n"}, {"uci\n", "xboard\rx\n"}},
        {"empty CRLF line", {"\r\n\r\n"}, {"\n", "\n"}},
    };
    for (const Case& c : cases) {
        PipeInput pipe;
        ConsoleInput input(pipe.reader());
        ASSERT_TRUE(input.start());
        for (const std::string& text : c.writes) {
            pipe.write(text);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a read each
        }
        pipe.closeWriter();
        std::vector<std::string> lines;
        char line[64];
        while (input.readLine(line, sizeof line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.name;
    }
}

// A GUI may write far more than the queue holds while the engine does not read: the reader
// then waits, and every line arrives, in order.
TEST(ConsoleInput, MoreThanTheQueueHoldsLosesNoLine) {
    PipeInput pipe;
    ConsoleInput input(pipe.reader());
    constexpr int LINES = 60000;
    std::thread writer([&pipe] {
        for (int i = 0; i < LINES; ++i) pipe.write("ping " + std::to_string(i) + "\r\n");
        pipe.closeWriter();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let the queue fill up
    char line[64];
    int count = 0;
    while (input.readLine(line, sizeof line)) {
        ASSERT_EQ(std::string(line), "ping " + std::to_string(count) + "\n");
        ++count;
    }
    writer.join();
    EXPECT_EQ(count, LINES);
}
} // namespace
