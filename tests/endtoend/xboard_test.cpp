// The real program under the xboard protocol, as a GUI drives it: taking moves back with
// remove, mate scores in thinking lines, a refused setboard, analysis mode following the GUI's
// board (moves, takebacks, new games and set-ups arriving while it thinks), the status line,
// and "move now" at every stage of a search.
#include <gtest/gtest.h>

#include <regex>

#include "support/enginepipe.h"
#include "support/protocol_lines.h"

namespace {
constexpr int ANSWER_MS =
    60000; // a wait, not a measure: a sanitizer build on a busy machine is slow

const std::regex THINKING(R"((\d+) (-?\d+) \d+ \d+ ((?:[a-h][1-8][a-h][1-8][nbrq]? )*))");
const std::regex STATUS(R"(stat01: \d+ \d+ (\d+) (\d+) (\d+)(?: ([a-h][1-8][a-h][1-8][nbrq]?))?)");

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}
bool isThinking(const std::string& line) {
    return std::regex_match(line, THINKING);
}
int scoreOf(const std::string& thinking) {
    std::smatch match;
    return std::regex_match(thinking, match, THINKING) ? std::stoi(match[2]) : 0;
}
// The side whose move starts the line's variation, by the rank its piece leaves.
char moverOf(const std::string& thinking) {
    std::smatch match;
    if (!std::regex_match(thinking, match, THINKING) || match[3].length() < 2) return '?';
    const char rank = match[3].str()[1];
    return rank <= '4' ? 'w' : 'b';
}

class XboardRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("tarvok.ini", "[Engine]\nHash=16\nBook=0\n");
        ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
        engine_.send("xboard");
        engine_.send("protover 2");
        // The feature line, then the settings' option lines.
        const std::string lastOption = protocol_lines::xboardOptionFeatures().back();
        ASSERT_TRUE(engine_.readUntil([&](const std::string& l) { return l == lastOption; },
                                      ANSWER_MS, &seen_));
    }
    void TearDown() override {
        engine_.send("quit");
        for (const std::string& line : engine_.readAll(ANSWER_MS)) seen_.push_back(line);
        EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
        for (const std::string& line : seen_)
            EXPECT_TRUE(line == protocol_lines::BANNER || protocol_lines::isXboardLine(line))
                << line;
    }
    void send(std::initializer_list<const char*> lines) {
        for (const char* line : lines) engine_.send(line);
    }
    // Sends a ping and reads up to its pong: every command before it has been carried out.
    void sync() {
        const std::string pong = "pong " + std::to_string(++pings_);
        engine_.send("ping " + std::to_string(pings_));
        ASSERT_TRUE(
            engine_.readUntil([&](const std::string& l) { return l == pong; }, ANSWER_MS, &seen_))
            << pong;
    }
    std::optional<std::string> next(const std::function<bool(const std::string&)>& wanted) {
        return engine_.readUntil(wanted, ANSWER_MS, &seen_);
    }
    std::optional<std::string> nextThinking() { return next(isThinking); }
    std::optional<std::string> nextPrefix(const std::string& prefix) {
        return next([&](const std::string& l) { return startsWith(l, prefix); });
    }

    ScratchDir dir_;
    EnginePipe engine_;
    std::vector<std::string> seen_;
    int pings_ = 0;
};

TEST_F(XboardRun, RemoveMateScoresAndARefusedSetboard) {
    // The GUI takes back the engine's reply and the user's move: both boards are at the start.
    send({"new", "sd 3", "e2e4"});
    ASSERT_TRUE(nextPrefix("move "));
    send({"remove", "e2e4"});
    std::optional<std::string> answer =
        next([](const std::string& l) { return startsWith(l, "move ") || startsWith(l, "Ill"); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(startsWith(*answer, "move ")) << *answer;

    // Mate in one for the side to move, and mated in one (its only move allows Rh8#).
    struct MateCase {
        const char* fen;
        int fromDepth; // the mate is seen from this iteration on
        int score;
    };
    const MateCase mates[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", 1, 100001},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", 2, -100001},
    };
    for (const MateCase& c : mates) {
        send({"force", (std::string("setboard ") + c.fen).c_str(), "sd 4", "go"});
        std::vector<std::string> lines;
        ASSERT_TRUE(engine_.readUntilPrefix("move ", ANSWER_MS, &lines)) << c.fen;
        for (const std::string& line : lines) {
            std::smatch match;
            if (std::regex_match(line, match, THINKING) && std::stoi(match[1]) >= c.fromDepth) {
                EXPECT_EQ(scoreOf(line), c.score) << c.fen << ": " << line;
            }
        }
        seen_.insert(seen_.end(), lines.begin(), lines.end());
    }

    send({"setboard 8/8/8 w - - 0 1"});
    EXPECT_EQ(nextPrefix("tellusererror").value_or("(none)"), "tellusererror Illegal position");
}

TEST_F(XboardRun, AnalysisFollowsTheBoardOfTheGui) {
    send({"new", "force", "post", "analyze"});
    std::optional<std::string> line = nextThinking();
    ASSERT_TRUE(line);
    EXPECT_EQ(moverOf(*line), 'w') << *line;
    engine_.send(".");
    line = nextPrefix("stat01:");
    ASSERT_TRUE(line);
    std::smatch status;
    ASSERT_TRUE(std::regex_match(*line, status, STATUS)) << *line;
    EXPECT_EQ(status[3], "20");
    EXPECT_LE(std::stoi(status[2]), 20);

    // Each step arrives while the analysis runs; once it has been carried out (the pong), the
    // analysis runs on the position it leaves.
    struct Step {
        std::vector<const char*> lines;
        char mover;
        int legalMoves;
    };
    const Step steps[] = {
        {{"e2e4"}, 'b', 20},
        {{"e7e5"}, 'w', 29},
        {{"undo", "undo"}, 'w', 20},
        {{"e2e4", "e7e5", "g1f3"}, 'b', 29},
        {{"remove"}, 'b', 20}, // back to 1. e4, Black to move
        {{"?"}, 'b', 20},      // nothing to hurry in analysis: it goes on
        {{"memory 8"}, 'b', 20},
        {{"new"}, 'w', 20},
        {{"setboard 4k3/8/8/8/8/8/8/R3K3 b - - 0 1"}, 'b', 5},
    };
    for (const Step& step : steps) {
        for (const char* command : step.lines) engine_.send(command);
        sync();
        line = nextThinking();
        ASSERT_TRUE(line) << step.lines.front();
        EXPECT_EQ(moverOf(*line), step.mover) << step.lines.front() << ": " << *line;
        engine_.send(".");
        line = nextPrefix("stat01:");
        ASSERT_TRUE(line) << step.lines.front();
        ASSERT_TRUE(std::regex_match(*line, status, STATUS)) << *line;
        EXPECT_EQ(std::stoi(status[3]), step.legalMoves) << step.lines.front() << ": " << *line;
    }

    // A mated side has nothing to analyse: the search ends by itself and waits; the next change
    // starts it again.
    send({"setboard R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1"});
    ASSERT_TRUE(next([](const std::string& l) { return isThinking(l) && scoreOf(l) == -100000; }));
    send({"new"});
    sync();
    line = nextThinking();
    ASSERT_TRUE(line);
    EXPECT_EQ(moverOf(*line), 'w') << *line;

    // exit ends the analysis: after it, nothing but the answers to commands.
    send({"exit"});
    sync();
    engine_.send("ping 100");
    EXPECT_EQ(engine_.readLine(ANSWER_MS), "pong 100");
    for (const std::string& seen : seen_) EXPECT_FALSE(startsWith(seen, "move ")) << seen;
}

TEST_F(XboardRun, MoveNowAtEveryStage) {
    // Nothing is searched: nothing to answer.
    send({"new", "?"});
    engine_.send("ping 100");
    EXPECT_EQ(engine_.readLine(ANSWER_MS), "pong 100");

    // A search of a hundred seconds a move, told to move at once, after its first iteration
    // and deep into it; each time the game goes on from the move it played.
    struct Stage {
        const char* name;
        int waitForDepth; // 0: "?" follows go at once
    };
    const Stage stages[] = {{"at once", 0}, {"after one iteration", 1}, {"later", 5}};
    for (const Stage& stage : stages) {
        send({"new", "st 100", "go"});
        if (stage.waitForDepth > 0) {
            ASSERT_TRUE(next([&](const std::string& l) {
                std::smatch match;
                return std::regex_match(l, match, THINKING) &&
                       std::stoi(match[1]) >= stage.waitForDepth;
            })) << stage.name;
        }
        engine_.send("?");
        std::optional<std::string> move = nextPrefix("move ");
        ASSERT_TRUE(move) << stage.name;
        EXPECT_TRUE(protocol_lines::isXboardMove(*move)) << *move;
        EXPECT_LE(move->at(6), '4') << stage.name << ": White's move, " << *move;
        // The engine's board has White's move on it: Black's reply is taken and answered.
        send({"sd 2", "e7e5"});
        move = next(
            [](const std::string& l) { return startsWith(l, "move ") || startsWith(l, "Ill"); });
        ASSERT_TRUE(move) << stage.name;
        EXPECT_TRUE(startsWith(*move, "move ")) << stage.name << ": " << *move;
    }
}

} // namespace
