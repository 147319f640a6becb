// Faults found by fuzzing and by the stress and long-game tests, each kept with the smallest
// input that showed it: hostile clock values, a position line longer than the input line,
// commands that waited for a search when quit or the end of the input came, and the
// fifty-move count of long games.
#include <gtest/gtest.h>

#include <climits>
#include <thread>
#include <unistd.h>

#include "engine/engine.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "support/enginepipe.h"
#include "support/search_fixture.h"

namespace {
constexpr int ANSWER_MS = 60000; // a wait, not a measure

// A shell reading from a pipe the test writes into, with a small table.
class HostileShell : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(input_), 0);
        shell_ = std::make_unique<Shell>(input_[0], dir_.write("tarvok.ini", "[Engine]\nHash=2\n"));
        ASSERT_TRUE(shell_->openInput());
    }
    void TearDown() override {
        shell_.reset();
        ::close(input_[0]);
        if (input_[1] >= 0) ::close(input_[1]);
    }
    // Writes the text into the shell's input and reads it all through the command loop, as
    // engine mode does; returns what was printed.
    std::string readAll(const std::string& text) {
        std::thread writer([&] {
            size_t done = 0;
            while (done < text.size()) {
                ssize_t wrote = ::write(input_[1], text.data() + done, text.size() - done);
                if (wrote <= 0) break;
                done += size_t(wrote);
            }
            ::close(input_[1]);
            input_[1] = -1;
        });
        ::testing::internal::CaptureStdout();
        shell_->runCommands();
        writer.join();
        return ::testing::internal::GetCapturedStdout();
    }
    Engine& engine() { return *shell_->engine; }

    ScratchDir dir_;
    int input_[2] = {-1, -1};
    std::unique_ptr<Shell> shell_;
};

// level with a time field beyond any clock overflowed while its seconds were counted.
TEST_F(HostileShell, LevelFieldsOfAnySizeGiveAClockWithinItsRange) {
    struct Case {
        const char* line;
        float clockMs;
        int32_t incrementMs;
    };
    const float top = float(UINT32_MAX);
    const Case cases[] = {
        {"level 40 99999999999999999999", top, 0}, // found by fuzzing
        {"level 0 1:99999999999999999999", top, 0},
        {"level 0 -99999999999999999999", 0, 0},
        {"level 0 2:30 99999999999999999999", 150000, INT32_MAX},
        {"level 0 5 nan", 300000, 0},
        {"level 0 5 -2", 300000, 0},
    };
    shell_->protocol = ProtocolXboard;
    shell_->dispatch("xboard");
    for (const Case& c : cases) {
        shell_->dispatch(c.line);
        EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], c.clockMs) << c.line;
        EXPECT_EQ(shell_->xboard.limits().increment[WHITE], c.incrementMs) << c.line;
        EXPECT_EQ(shell_->xboard.limits().limitMode, LimitClock) << c.line;
    }
}

// A UCI position line of a long game ran past the input line and lost every move after its
// first 4095 characters.
TEST_F(HostileShell, PositionLineLongerThanTheInputLineIsReadWhole) {
    std::string moves;
    for (int i = 0; i < 250; ++i) moves += " g1f3 g8f6 f3g1 f6g8";
    const std::string line = "position startpos moves" + moves;
    ASSERT_GT(line.size(), INPUT_LINE_SIZE);
    const std::string printed = readAll("uci\n" + line + "\nisready\n");
    EXPECT_EQ(engine().fullMoveNumber(), 501);             // 1000 half-moves played
    EXPECT_NE(printed.find("readyok"), std::string::npos); // the next line is read as before
}

// Commands that arrived during a search and waited for it were dropped when quit or the end
// of the input came next: the second go never got its bestmove.
TEST(HeldCommandsAtTheEnd, EveryGoBeforeQuitOrTheEndOfInputGetsItsBestMove) {
    for (bool viaQuit : {true, false}) {
        ScratchDir dir;
        dir.write("tarvok.ini", "[Engine]\nHash=2\n");
        EnginePipe engine;
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
        engine.send("uci");
        ASSERT_TRUE(engine.readUntilPrefix("uciok", ANSWER_MS));
        engine.send("position startpos\ngo infinite");
        ASSERT_TRUE(engine.readUntilPrefix("info depth 1 ", ANSWER_MS));
        engine.send("position startpos moves e2e4\ngo depth 1");
        if (viaQuit)
            engine.send("quit");
        else
            engine.closeInput();
        std::vector<std::string> lines = engine.readAll(ANSWER_MS);
        int bestMoves = 0;
        for (const std::string& line : lines) bestMoves += line.rfind("bestmove ", 0) == 0;
        EXPECT_EQ(bestMoves, 2) << (viaQuit ? "quit" : "end of input");
        EXPECT_EQ(engine.waitExit(ANSWER_MS), 1);
    }
}

// The fifty-move count is one byte: after 256 moves without a capture or a pawn move it went
// back to 0, and the search saw no fifty-move draw any more.
TEST(FiftyMoveCount, StaysAboveTheDrawLineInLongGames) {
    RecordingEngine engine;
    startForSearch(engine);
    ASSERT_TRUE(engine.setupFromFen("7k/8/8/8/8/8/8/KQ6 w - - 0 1"));
    const char* shuffle[] = {"b1b2", "h8g8", "b2b1", "g8h8"};
    for (int ply = 0; ply < 300; ++ply) ASSERT_TRUE(engine.playCoordinateMove(shuffle[ply % 4]));
    EXPECT_GE(engine.board.fiftyCounter, 100);
    setLimit(engine, LimitDepth, 3);
    engine.startThinking();
    ASSERT_FALSE(engine.reports.empty());
    EXPECT_EQ(engine.reports.back().pv.scores[0], 0); // every reply is a fifty-move draw
}
} // namespace
