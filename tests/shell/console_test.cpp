// Reading command lines: fgets semantics on our own buffer, and the never-blocking test for
// waiting input that the search relies on.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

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

TEST(ConsoleInput, AvailableOnlyWhenSomethingWaitsOrTheInputEnded) {
    PipeInput pipe;
    ConsoleInput input(pipe.reader());
    EXPECT_FALSE(input.inputAvailable()); // an open, empty pipe: would block
    pipe.write("isr");
    EXPECT_TRUE(input.inputAvailable()); // the start of a line is there
    pipe.write("eady\nstop\n");
    char line[64];
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "isready\n");
    // "stop" was read ahead into the buffer: the pipe is empty but a line waits.
    EXPECT_TRUE(input.inputAvailable());
    ASSERT_TRUE(input.readLine(line, sizeof line));
    EXPECT_STREQ(line, "stop\n");
    EXPECT_FALSE(input.inputAvailable());
    pipe.closeWriter();
    EXPECT_TRUE(input.inputAvailable()); // the end of input must be read to be noticed
    EXPECT_FALSE(input.readLine(line, sizeof line));
    EXPECT_TRUE(input.inputAvailable());
}
} // namespace
