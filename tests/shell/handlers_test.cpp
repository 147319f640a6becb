// The protocol handlers driven directly on a Shell: what each command does to the session's
// limits and clocks and to the engine's game, and that commands arriving while the engine thinks
// wait their turn.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <unistd.h>

#include "book/openingbook.h"
#include "engine/chessboard.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "support/engine_inspector.h"
#include "support/enginepipe.h"
#include "support/protocol_lines.h"

namespace {
// The option lines of the handshake with the fixture's tarvok.ini (Hash=2, no book).
const std::vector<std::string> OPTION_LINES = protocol_lines::uciOptionLines(2);
constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

// A shell reading from a pipe the test writes into, with a small table configured.
class ShellFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(input_), 0);
        config_ = dir_.write("tarvok.ini", "[Engine]\nHash=2\n");
        shell_ = std::make_unique<Shell>(input_[0], config_);
        ASSERT_TRUE(shell_->openInput());
    }
    void TearDown() override {
        shell_.reset();
        ::close(input_[0]);
        if (input_[1] >= 0) ::close(input_[1]);
    }
    // Dispatches the lines, each search run to its end, and returns what they printed.
    std::vector<std::string> run(std::initializer_list<const char*> lines) {
        ::testing::internal::CaptureStdout();
        for (const char* line : lines) {
            shell_->dispatch(line);
            if (shell_->engine && !pretending_) shell_->engine->waitUntilIdle();
        }
        std::fflush(stdout);
        return linesOf(::testing::internal::GetCapturedStdout());
    }
    void feed(const std::string& text) {
        ASSERT_EQ(::write(input_[1], text.data(), text.size()), ssize_t(text.size()));
    }
    ChessBoard& engine() { return EngineInspector::core(*shell_->engine); }
    void pretendThinking(bool thinking) {
        pretending_ = thinking;
        EngineInspector::pretendThinking(*shell_->engine, thinking);
    }
    // The command loop, as engine mode runs it, over what was fed and a quit behind it;
    // returns what it printed.
    std::vector<std::string> runLoop(const std::string& text) {
        feed(text + "quit\n");
        ::testing::internal::CaptureStdout();
        shell_->runCommands();
        std::fflush(stdout);
        return linesOf(::testing::internal::GetCapturedStdout());
    }

    bool pretending_ = false;
    ScratchDir dir_;
    std::string config_;
    int input_[2] = {-1, -1};
    std::unique_ptr<Shell> shell_;
};

TEST_F(ShellFixture, UciHandshakeStartsAFreshEngineEachTime) {
    shell_->protocol = ProtocolUci;
    std::vector<std::string> handshake = {"id name Tarvok 1.1b", "id author Quelbrin"};
    handshake.insert(handshake.end(), OPTION_LINES.begin(), OPTION_LINES.end());
    handshake.push_back("uciok");
    EXPECT_EQ(run({"uci"}), handshake);
    ASSERT_TRUE(shell_->engine);
    EXPECT_EQ(engine().hashTable.megabytes(), 2u);
    EXPECT_EQ(engine().bookEnabled, 1); // the flag is on from creation; the book is empty
    EXPECT_TRUE(engine().openingBook.empty());
    run({"position startpos moves e2e4 e2e4 e7e5"});
    EXPECT_EQ(engine().game.gameRecordLength, 1); // the repeated word ends the moves
    run({"uci"});
    ASSERT_TRUE(shell_->engine);
    EXPECT_EQ(engine().game.gameRecordLength, 0);
}

TEST_F(ShellFixture, UciPositionForms) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    struct Case {
        const char* line;
        int gameMoves;
        int sideToMove;
    };
    const Case cases[] = {
        {"position startpos", 0, WHITE},
        {"position startpos moves e2e4 e7e5", 2, WHITE},
        {"position startpos moves e2e4   e7e5  g1f3", 3, BLACK},
        {"position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 moves e2e4 e8d7", 2, WHITE},
        {"position fen 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", 0, BLACK},
        {"position startpos moves e2e5 e2e4", 0, WHITE},
        {"position startpos moves e2e4 e7e5 xyz g1f3", 2, WHITE},
    };
    for (const Case& c : cases) {
        run({"position startpos moves a2a3", c.line});
        EXPECT_EQ(engine().game.gameRecordLength, c.gameMoves) << c.line;
        EXPECT_EQ(engine().board.sideToMove, c.sideToMove) << c.line;
    }
    // Rejected set-ups change nothing: a bad FEN, and words other than fen and startpos.
    run({"position startpos moves d2d4"});
    uint64_t key = engine().board.hashKey;
    run({"position fen 9/8/8/8/8/8/8/8 w - - 0 1 moves e2e4", "position start",
         "position  startpos", "position"});
    EXPECT_EQ(engine().board.hashKey, key);
    EXPECT_EQ(engine().game.gameRecordLength, 1);
}

struct GoCase {
    const char* line;
    SearchLimit mode;
    uint32_t depthLimit;
    int64_t nodeLimit;
    uint32_t moveTimeLimit;
    uint32_t movesToGo;
    float whiteTime, blackTime;
    int32_t whiteInc, blackInc;
};

// Starting from the new-game values: clock limit, depth 5, 1000000 nodes, 5 s, 300 s clocks.
const GoCase goCases[] = {
    {"go depth 5", LimitDepth, 5, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go wtime 60000 btime 1000", LimitClock, 5, 1000000, 5000000, 0, 60000, 1000, 0, 0},
    {"go", LimitClock, 5, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go winc 500 binc 700", LimitClock, 5, 1000000, 5000000, 0, 300000, 300000, 500, 700},
    {"go movetime 1500", LimitMoveTime, 5, 1000000, 1500000, 0, 300000, 300000, 0, 0},
    {"go movetime 4294967", LimitMoveTime, 5, 1000000, 4294967000u, 0, 300000, 300000, 0, 0},
    {"go movetime 4294968", LimitMoveTime, 5, 1000000, 4294967295u, 0, 300000, 300000, 0, 0},
    {"go movetime 99999999999", LimitMoveTime, 5, 1000000, 4294967295u, 0, 300000, 300000, 0, 0},
    {"go movetime -20", LimitMoveTime, 5, 1000000, 0, 0, 300000, 300000, 0, 0},
    {"go nodes 20000 foo depth 3", LimitDepth, 3, 20000, 5000000, 0, 300000, 300000, 0, 0},
    {"go depth 3 nodes 20000", LimitNodes, 3, 20000, 5000000, 0, 300000, 300000, 0, 0},
    {"go searchmoves e2e4 d2d4 depth 2", LimitDepth, 2, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go ponder wtime 3000", LimitClock, 5, 1000000, 5000000, 0, 3000, 300000, 0, 0},
    {"go infinite", LimitInfinite, 5, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go movestogo 12 wtime 1000", LimitClock, 5, 1000000, 5000000, 12, 1000, 300000, 0, 0},
    {"go wtime -500 btime 100 winc -50", LimitClock, 5, 1000000, 5000000, 0, 0, 100, -50, 0},
    {"go wtime 4294967295", LimitClock, 5, 1000000, 5000000, 0, 4294967295.0f, 300000, 0, 0},
    {"go depth", LimitClock, 5, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go depth 1000", LimitDepth, 64, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go depth -4", LimitDepth, 0, 1000000, 5000000, 0, 300000, 300000, 0, 0},
    {"go  depth  7", LimitDepth, 7, 1000000, 5000000, 0, 300000, 300000, 0, 0},
};

TEST_F(ShellFixture, GoParametersSetLimitsAndClocks) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    for (const GoCase& c : goCases) {
        SearchLimits limits = newGameLimits();
        limits.movesToGo = 99;
        readGoParameters(limits, *shell_->engine, c.line);
        EXPECT_EQ(limits.limitMode, c.mode) << c.line;
        EXPECT_EQ(limits.depthLimit, c.depthLimit) << c.line;
        EXPECT_EQ(limits.nodeLimit, c.nodeLimit) << c.line;
        EXPECT_EQ(limits.moveTimeLimit, c.moveTimeLimit) << c.line;
        EXPECT_EQ(limits.movesToGo, c.movesToGo) << c.line;
        EXPECT_EQ(limits.remainingTime[WHITE], c.whiteTime) << c.line;
        EXPECT_EQ(limits.remainingTime[BLACK], c.blackTime) << c.line;
        EXPECT_EQ(limits.increment[WHITE], c.whiteInc) << c.line;
        EXPECT_EQ(limits.increment[BLACK], c.blackInc) << c.line;
    }
    // Without a limit word the previous go's limit stays.
    SearchLimits limits = newGameLimits();
    readGoParameters(limits, *shell_->engine, "go depth 4");
    readGoParameters(limits, *shell_->engine, "go winc 500");
    EXPECT_EQ(limits.limitMode, LimitDepth);
    EXPECT_EQ(limits.depthLimit, 4u);
}

// Every limit word of a go line applies: the last is the limit mode, the others apply beside
// it, and a line with one limit names that one alone. As bots write them: python-chess puts
// the clock first and then depth, nodes and movetime; lichess-bot adds its own to the clock.
TEST_F(ShellFixture, GoLimitsCombine) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    constexpr uint32_t DEPTH = 1u << LimitDepth, NODES = 1u << LimitNodes,
                       MOVETIME = 1u << LimitMoveTime, CLOCK = 1u << LimitClock,
                       INFINITE = 1u << LimitInfinite;
    struct Case {
        const char* line;
        SearchLimit mode;
        uint32_t also;
    };
    const Case cases[] = {
        {"go wtime 1000 btime 1000 movetime 5000", LimitMoveTime, CLOCK},
        {"go wtime 3000 btime 3000 depth 40", LimitDepth, CLOCK},
        {"go depth 5 movetime 3000", LimitMoveTime, DEPTH},
        {"go movetime 3000 depth 5", LimitDepth, MOVETIME},
        {"go nodes 20000 movetime 3000", LimitMoveTime, NODES},
        {"go wtime 2000 btime 2000 winc 100 binc 100 depth 30 nodes 500000 movetime 1000",
         LimitMoveTime, CLOCK | DEPTH | NODES},
        {"go wtime 60000 btime 60000 movestogo 20 nodes 100000", LimitNodes, CLOCK},
        {"go infinite depth 12", LimitDepth, INFINITE},
        {"go depth 3 depth 6", LimitDepth, 0},
        {"go movestogo 12 wtime 1000", LimitClock, 0},
        {"go mate 3", LimitDepth, 0},
        {"go mate 3 nodes 100000", LimitNodes, 0},
        {"go ponder wtime 3000 btime 3000 depth 8", LimitDepth, CLOCK},
    };
    for (const Case& c : cases) {
        SearchLimits limits = newGameLimits();
        readGoParameters(limits, *shell_->engine, c.line);
        EXPECT_EQ(limits.limitMode, c.mode) << c.line;
        EXPECT_EQ(limits.alsoLimits, c.also) << c.line;
    }
    // A go without a limit word keeps them all; one with a limit names that one alone.
    SearchLimits limits = newGameLimits();
    readGoParameters(limits, *shell_->engine, "go wtime 3000 btime 3000 depth 10");
    readGoParameters(limits, *shell_->engine, "go winc 20");
    EXPECT_TRUE(limits.names(LimitDepth) && limits.names(LimitClock));
    readGoParameters(limits, *shell_->engine, "go movetime 100");
    EXPECT_EQ(limits.limitMode, LimitMoveTime);
    EXPECT_EQ(limits.alsoLimits, 0u);
}

TEST_F(ShellFixture, UciCommandsThatDoNothing) {
    shell_->protocol = ProtocolUci;
    EXPECT_TRUE(run({"stop", "ucinewgame", "perft 2", "isready"}) ==
                std::vector<std::string>{"readyok"}); // no engine yet: nothing but readyok
    run({"uci"});
    EXPECT_EQ(
        run({"stop", "debug on", "isready ", "setoption", "go2", "perft", "divide"}),
        (std::vector<std::string>{"info string unknown command: isready ",
                                  "info string setoption needs: setoption name NAME [value VALUE]",
                                  "info string unknown command: go2"}));
    EXPECT_TRUE(shell_->handleUciCommand("anything"));
    EXPECT_FALSE(shell_->handleUciCommand("quit"));
}

TEST_F(ShellFixture, NewGameDefaultsForTheNextGo) {
    shell_->protocol = ProtocolUci;
    run({"uci", "position startpos moves e2e4", "ucinewgame"});
    SearchLimits limits = shell_->uci.limits();
    readGoParameters(limits, *shell_->engine, "go");
    EXPECT_EQ(limits.limitMode, LimitClock);
    EXPECT_EQ(limits.remainingTime[WHITE], 300000.0f);
    EXPECT_EQ(limits.remainingTime[BLACK], 300000.0f);
    EXPECT_EQ(engine().game.gameRecordLength, 0);
    // The xboard new sets 40 moves to go.
    shell_->protocol = ProtocolXboard;
    run({"new"});
    EXPECT_EQ(shell_->xboard.limits().movesToGo, 40u);
    EXPECT_EQ(shell_->xboard.movesPerControl, 40u);
}

TEST_F(ShellFixture, XboardClockAndLimitCommands) {
    shell_->protocol = ProtocolXboard;
    std::vector<std::string> out = run({"xboard"});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "feature setboard=1 myname=\"Tarvok 1.1b\" analyze=1 ping=1 draw=0 "
                      "sigint=0 variants=\"normal,fischerandom\" memory=1 smp=1 egt=\"syzygy\" "
                      "nps=0 done=1 colors=0");
    EXPECT_EQ(run({"protover 2"}), protocol_lines::xboardOptionFeatures());
    EXPECT_TRUE(run({"protover 1", "accepted setboard", "post", "hard", "random", "white",
                     "computer", "nopost", "easy", "black", "setboard", "exit", ".", "?"})
                    .empty());

    run({"new", "level 40 5 0"});
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 300000.0f);
    EXPECT_EQ(shell_->xboard.movesPerControl, 40u);
    EXPECT_EQ(shell_->xboard.movesLeftInControl, 40u);
    EXPECT_EQ(shell_->xboard.limits().movesToGo, 40u);
    EXPECT_EQ(shell_->xboard.limits().increment[WHITE], 0);
    EXPECT_EQ(shell_->xboard.limits().limitMode, LimitClock);

    run({"st 10", "level 0 2:30 12"});
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 150000.0f);
    EXPECT_EQ(shell_->xboard.movesPerControl, 0u);
    EXPECT_EQ(shell_->xboard.limits().increment[WHITE], 12000);
    EXPECT_EQ(shell_->xboard.limits().increment[BLACK], 12000);
    EXPECT_EQ(shell_->xboard.limits().limitMode, LimitClock);

    run({"level 0 0:05 0.5"}); // a fractional increment is kept
    EXPECT_EQ(shell_->xboard.limits().increment[WHITE], 500);

    run({"level 40"}); // no time field: the line is refused whole
    EXPECT_EQ(shell_->xboard.movesPerControl, 0u);
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 5000.0f);

    run({"time 6000", "otim 3000"}); // as they arrive, with White to move
    EXPECT_EQ(shell_->xboard.limits().remainingTime[BLACK], 60000.0f);
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 30000.0f);
    run({"time -50"}); // a clock below zero has run out
    EXPECT_EQ(shell_->xboard.limits().remainingTime[BLACK], 0.0f);

    struct LimitCase {
        const char* line;
        SearchLimit mode;
        uint32_t moveTime;
        uint32_t depth;
    };
    const LimitCase limits[] = {
        {"st 10", LimitMoveTime, 10000000, 5},      {"st 4294", LimitMoveTime, 4294000000u, 5},
        {"st 4295", LimitMoveTime, 4294967295u, 5}, {"st -3", LimitMoveTime, 0, 5},
        {"st 0.5", LimitMoveTime, 500000, 5},       {"st 2.25", LimitMoveTime, 2250000, 5},
        {"sd 6", LimitDepth, 5000000, 6},           {"sd 500", LimitDepth, 5000000, 64},
    };
    for (const LimitCase& c : limits) {
        run({"new", c.line});
        EXPECT_EQ(shell_->xboard.limits().limitMode, c.mode) << c.line;
        EXPECT_EQ(shell_->xboard.limits().moveTimeLimit, c.moveTime) << c.line;
        EXPECT_EQ(shell_->xboard.limits().depthLimit, c.depth) << c.line;
    }
    // sd applies beside a time control, in either order; alone it is the only limit.
    struct Combined {
        std::vector<std::string> lines;
        SearchLimit mode;
        uint32_t also;
    };
    const Combined combined[] = {
        {{"new", "level 40 5 0", "sd 6"}, LimitClock, 1u << LimitDepth},
        {{"new", "sd 6", "level 0 1 0.01"}, LimitClock, 1u << LimitDepth},
        {{"new", "st 2", "sd 6"}, LimitMoveTime, 1u << LimitDepth},
        {{"new", "sd 6", "st 2", "level 40 5 0"}, LimitClock, 1u << LimitDepth},
        {{"new", "sd 6"}, LimitDepth, 0},
        {{"new", "level 40 5 0", "sd 6", "new", "level 40 5 0"}, LimitClock, 0},
    };
    for (const Combined& c : combined) {
        for (const std::string& line : c.lines) shell_->handleXboardCommand(line.c_str());
        EXPECT_EQ(shell_->xboard.limits().limitMode, c.mode) << c.lines.back();
        EXPECT_EQ(shell_->xboard.limits().alsoLimits, c.also) << c.lines.back();
        EXPECT_EQ(shell_->xboard.limits().depthLimit, c.also                 ? 6u
                                                      : c.mode == LimitDepth ? 6u
                                                                             : 5u)
            << c.lines.back();
    }
    EXPECT_EQ(run({"ping 7"}), std::vector<std::string>{"pong 7"});
    EXPECT_FALSE(shell_->handleXboardCommand("quit"));
}

// The option lines' settings, changed by the option command, or refused with the reason.
TEST_F(ShellFixture, XboardOptionsChangeTheEngineOrSayWhyNot) {
    shell_->protocol = ProtocolXboard;
    run({"xboard"});
    struct Case {
        const char* line;
        std::vector<std::string> answer;
    };
    const Case cases[] = {
        {"option MultiPV=3", {}},
        {"option Move Overhead=25", {}},
        {"option UCI_LimitStrength=1", {}},
        {"option UCI_Elo=1500", {}},
        {"option UCI_Elo=1000", {"Error (UCI_Elo takes 1350..2400): option UCI_Elo=1000"}},
        {"option MultiPV=two", {"Error (MultiPV takes 1..256): option MultiPV=two"}},
        {"option Hash=64", {"Error (no such option): option Hash=64"}},
        {"option MultiPV", {"Error (option needs NAME=VALUE): option MultiPV"}},
        {"option BookFile=no-such-book.bin", {}}, // no book asked for: nothing read
        {"option OwnBook=1",
         {"telluser book no-such-book.bin cannot be opened: playing without a book"}},
        {"option OwnBook=0", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(run({c.line}), c.answer) << c.line;
    EXPECT_EQ(engine().settings.multiPv, 3u);
    EXPECT_EQ(engine().settings.moveOverheadMs, 25);
    EXPECT_TRUE(engine().settings.limitStrength);
    EXPECT_EQ(engine().settings.elo, 1500);
    // The option lines show the values set.
    const std::vector<std::string> features = run({"protover 2"});
    EXPECT_NE(
        std::find(features.begin(), features.end(), "feature option=\"MultiPV -spin 3 1 256\""),
        features.end());
}

TEST_F(ShellFixture, XboardOwnClockGoesToTheSideToMoveWhenThinkingStarts) {
    shell_->protocol = ProtocolXboard;
    run({"xboard", "new", "sd 1"});
    // The engine plays White: its clock comes first, then go, with White to move.
    std::vector<std::string> out = run({"time 6000", "otim 3000", "go"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().rfind("move ", 0), 0u);
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 60000.0f);
    EXPECT_EQ(shell_->xboard.limits().remainingTime[BLACK], 30000.0f);
    // The usual order: clocks, then the opponent's move; the engine now plays White again.
    out = run({"time 5000", "otim 2000", "e7e5"});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(shell_->xboard.limits().remainingTime[WHITE], 50000.0f);
    EXPECT_EQ(shell_->xboard.limits().remainingTime[BLACK], 20000.0f);
}

TEST_F(ShellFixture, XboardMovesCountDownTheControl) {
    shell_->protocol = ProtocolXboard;
    run({"xboard", "new", "level 2 5 0", "sd 1"});
    run({"go"}); // engine's first move of the control
    EXPECT_EQ(shell_->xboard.movesLeftInControl, 1u);
    std::vector<std::string> out = run({"e7e5"});
    EXPECT_EQ(shell_->xboard.limits().movesToGo,
              1u); // a search started by a move gets the count left
    EXPECT_EQ(shell_->xboard.movesLeftInControl, 2u); // the control is over: a new one begins
    // A refused move is answered and does not start a search.
    out = run({"e2e5", "e7e5 "});
    EXPECT_EQ(out, (std::vector<std::string>{"Illegal move: e2e5", "Illegal move: e7e5 "}));
    EXPECT_EQ(engine().game.gameRecordLength, 3);
    // In force mode moves are only played, and a refused one is passed over in silence.
    out = run({"force", "g8f6", "a1a1"});
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(engine().game.gameRecordLength, 4);
    EXPECT_TRUE(shell_->xboard.forceMode);
    run({"undo", "undo"});
    EXPECT_EQ(engine().game.gameRecordLength, 2);
    run({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1"});
    EXPECT_EQ(engine().game.gameRecordLength, 0);
    run({"setboard 4k3/8/8 w - - 0 1"}); // refused: the position stays
    EXPECT_EQ(engine().board.pieceCount[WHITE][ROOK], 1);
}

TEST_F(ShellFixture, XboardRemoveMemoryAndARefusedSetboard) {
    shell_->protocol = ProtocolXboard;
    run({"xboard", "new", "force", "e2e4", "e7e5", "g1f3"});
    // remove takes back a full move; with one half-move left it takes back that one.
    EXPECT_TRUE(run({"remove"}).empty());
    EXPECT_EQ(engine().game.gameRecordLength, 1);
    run({"remove"});
    EXPECT_EQ(engine().game.gameRecordLength, 0);
    EXPECT_EQ(engine().board.sideToMove, WHITE);
    run({"remove"}); // nothing left to take back
    EXPECT_EQ(engine().game.gameRecordLength, 0);

    // memory is the whole program's ceiling: the table is the largest power of two that fits
    // beside the 6 MB the rest of the program takes, and beside its book when it has one
    // (this tiny one counts as a whole megabyte); never below the smallest table.
    struct MemoryCase {
        const char* line;
        bool withBook;
        uint32_t tableMegabytes;
    };
    const MemoryCase sizes[] = {
        {"memory 68", false, 32}, {"memory 70", false, 64}, {"memory 38", false, 32},
        {"memory 37", false, 16}, {"memory 8", false, 2},   {"memory 0", false, 2},
        {"memory -5", false, 2},  {"memory 39", true, 32},  {"memory 38", true, 16},
    };
    for (const MemoryCase& c : sizes) {
        engine().openingBook.clear();
        if (c.withBook)
            engine().openingBook.insert(engine().board.hashKey, makeMoveWord(E2, E4, PAWN), 10, 50,
                                        30);
        EXPECT_TRUE(run({c.line}).empty()) << c.line;
        EXPECT_EQ(engine().hashTable.megabytes(), c.tableMegabytes) << c.line;
        EXPECT_EQ(engine().hashTable.megabytes(), c.tableMegabytes) << c.line;
    }
    engine().openingBook.clear();

    // A position the engine refuses is answered; the board stays as it was.
    run({"setboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1"});
    EXPECT_EQ(run({"setboard 4k3/8/8 w - - 0 1"}),
              std::vector<std::string>{"tellusererror Illegal position"});
    EXPECT_EQ(engine().board.pieceCount[WHITE][ROOK], 1);
}

TEST_F(ShellFixture, CommandsArrivingWhileThinkingWaitAndRunInOrder) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    uint64_t startKey = engine().board.hashKey;
    pretendThinking(true); // as inside a search
    std::vector<std::string> out = run({"position startpos moves e2e4", "isready", "ucinewgame",
                                        "position startpos moves d2d4", "perft 1", "uci"});
    EXPECT_EQ(out, std::vector<std::string>{"readyok"}); // only isready acted
    EXPECT_EQ(engine().board.hashKey, startKey);
    run({"stop"});
    EXPECT_TRUE(engine().stopSignal.raised());
    pretendThinking(false);
    // Once the search is over, the waiting lines run in arrival order.
    out = runLoop("debug on\n");
    ASSERT_EQ(out.size(), 5u + OPTION_LINES.size());
    EXPECT_EQ(out[0].rfind("depth |", 0), 0u); // perft 1: header and one row
    EXPECT_EQ(out.end()[-3 - std::ptrdiff_t(OPTION_LINES.size())], "id name Tarvok 1.1b");
    EXPECT_EQ(out.back(), "uciok");
    // The last uci made a fresh engine; before it, d2d4 had been played after the new game.
    EXPECT_EQ(engine().game.gameRecordLength, 0);
}

TEST_F(ShellFixture, XboardPingWaitsBehindHeldCommands) {
    shell_->protocol = ProtocolXboard;
    run({"xboard", "new", "force"});
    pretendThinking(true);
    EXPECT_EQ(run({"ping 1"}), std::vector<std::string>{"pong 1"});
    EXPECT_TRUE(run({"e2e4", "ping 2", "time 100"}).empty());
    EXPECT_EQ(engine().game.gameRecordLength, 0);
    pretendThinking(false);
    EXPECT_EQ(runLoop("white\n"), (std::vector<std::string>{"pong 2"}));
    EXPECT_EQ(engine().game.gameRecordLength, 1);
}

TEST_F(ShellFixture, FirstLineDecidesTheProtocol) {
    struct Case {
        const char* line;
        Protocol protocol;
        bool quit;
    };
    const Case cases[] = {{"uci", ProtocolUci, false},
                          {"xboard", ProtocolXboard, false},
                          {"uci ", ProtocolNone, true},
                          {"UCI", ProtocolNone, true},
                          {"isready", ProtocolNone, true}};
    for (const Case& c : cases) {
        Shell shell(input_[0], config_);
        ::testing::internal::CaptureStdout();
        shell.dispatch(c.line);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(shell.protocol, c.protocol) << c.line;
        EXPECT_EQ(shell.quitRequested, c.quit) << c.line;
        EXPECT_EQ(shell.engine != nullptr, !c.quit) << c.line;
    }
}

TEST_F(ShellFixture, EndOfInputEndsLikeQuit) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    ::close(input_[1]);
    input_[1] = -1;
    EXPECT_FALSE(shell_->readAndDispatch());
    EXPECT_FALSE(shell_->quitRequested); // the read only reports; the caller decides
    pretendThinking(true);
    shell_->endOfInput();
    EXPECT_TRUE(shell_->quitRequested);
    EXPECT_TRUE(engine().stopSignal.raised());
    pretendThinking(false);
}

// ---- UCI options ----------------------------------------------------------------------

TEST_F(ShellFixture, UciOptionsChangeTheEngineOrSayWhyNot) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    const std::string unchanged = ": nothing changed";
    struct Case {
        const char* line;
        std::string answer; // empty: none
        uint32_t tableMB;   // afterwards
        int32_t overheadMs;
    };
    const Case cases[] = {
        // The table is the largest power of two within the value, never more than asked.
        {"setoption name Hash value 16", "", 16, 0},
        {"setoption name Hash value 3", "", 2, 0},
        {"setoption name Hash value 68", "", 64, 0},
        {"setoption name Hash value 129", "", 128, 0},
        {"setoption name hash VALUE 100", "", 64, 0}, // any case
        {"setoption name Hash value 1", "info string Hash 1 is outside 2..2048" + unchanged, 64, 0},
        {"setoption name Hash value 4096", "info string Hash 4096 is outside 2..2048" + unchanged,
         64, 0},
        {"setoption name Hash value lots", "info string Hash needs a whole number" + unchanged, 64,
         0},
        {"setoption name Hash", "info string Hash needs a whole number" + unchanged, 64, 0},
        {"setoption name Threads value 1", "", 64, 0},
        {"setoption name Threads value 2", "", 64, 0},
        {"setoption name Threads value 257",
         "info string Threads 257 is outside 1..256" + unchanged, 64, 0},
        {"setoption name Threads value 0", "info string Threads 0 is outside 1..256" + unchanged,
         64, 0},
        {"setoption name Move Overhead value 250", "", 64, 250},
        {"setoption name move overhead value 5001",
         "info string Move Overhead 5001 is outside 0..5000" + unchanged, 64, 250},
        {"setoption name OwnBook value yes", "info string OwnBook needs true or false" + unchanged,
         64, 250},
        {"setoption name Contempt value 10", "info string no option Contempt" + unchanged, 64, 250},
        {"setoption name Ponder value true", "", 64, 250},
        {"setoption name Ponder value often", "info string Ponder needs true or false" + unchanged,
         64, 250},
        {"setoption value 3", "info string setoption needs: setoption name NAME [value VALUE]", 64,
         250},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected =
            c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer};
        EXPECT_EQ(run({c.line}), expected) << c.line;
        EXPECT_EQ(engine().hashTable.megabytes(), c.tableMB) << c.line;
        EXPECT_EQ(engine().settings.moveOverheadMs, c.overheadMs) << c.line;
    }
    EXPECT_EQ(engine().team.size(), 2u) << "the last Threads accepted";

    // Clear Hash empties the table and keeps its size.
    engine().hashTable.store(engine().board.hashKey, 0, BoundExact, 8, 10);
    ASSERT_TRUE(engine().hashTable.probe(engine().board.hashKey));
    EXPECT_TRUE(run({"setoption name Clear Hash"}).empty());
    EXPECT_FALSE(engine().hashTable.probe(engine().board.hashKey));
    EXPECT_EQ(engine().hashTable.megabytes(), 64u);

    // The values outlive a new game and a new handshake, which still lists tarvok.ini's
    // defaults; the new engine's table stays within the Hash asked for.
    run({"ucinewgame"});
    EXPECT_EQ(engine().settings.moveOverheadMs, 250);
    const std::vector<std::string> handshake = run({"uci"});
    EXPECT_EQ(std::vector<std::string>(handshake.begin() + 2, handshake.end() - 1), OPTION_LINES);
    EXPECT_EQ(engine().team.size(), 2u);
    EXPECT_EQ(engine().hashTable.megabytes(), 64u);
    EXPECT_EQ(engine().settings.moveOverheadMs, 250);
}

// UCI_LimitStrength and UCI_Elo reach the engine's settings together, each as it is set; a
// rating outside the scale changes nothing.
TEST_F(ShellFixture, UciStrengthOptionsSetTheEnginesRating) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    const std::string range = std::to_string(STRENGTH_ELO_MIN) + ".." +
                              std::to_string(STRENGTH_ELO_MAX) + ": nothing changed";
    const std::string below = std::to_string(STRENGTH_ELO_MIN - 1);
    const std::string above = std::to_string(STRENGTH_ELO_MAX + 1);
    struct Case {
        std::string line;
        std::string answer; // empty: none
        bool limited;       // afterwards
        int32_t elo;
    };
    const Case cases[] = {
        {"setoption name UCI_Elo value 1500", "", false, 1500}, // kept for when it is switched on
        {"setoption name UCI_LimitStrength value true", "", true, 1500},
        {"setoption name uci_elo value " + std::to_string(STRENGTH_ELO_MIN), "", true,
         STRENGTH_ELO_MIN},
        {"setoption name UCI_Elo value " + below,
         "info string UCI_Elo " + below + " is outside " + range, true, STRENGTH_ELO_MIN},
        {"setoption name UCI_Elo value " + above,
         "info string UCI_Elo " + above + " is outside " + range, true, STRENGTH_ELO_MIN},
        {"setoption name UCI_Elo value strong",
         "info string UCI_Elo needs a whole number: nothing changed", true, STRENGTH_ELO_MIN},
        {"setoption name UCI_LimitStrength value 1",
         "info string UCI_LimitStrength needs true or false: nothing changed", true,
         STRENGTH_ELO_MIN},
        {"setoption name UCI_Elo value " + std::to_string(STRENGTH_ELO_MAX), "", true,
         STRENGTH_ELO_MAX},
        {"setoption name UCI_LimitStrength value false", "", false, STRENGTH_ELO_MAX},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected =
            c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer};
        EXPECT_EQ(run({c.line.c_str()}), expected) << c.line;
        EXPECT_EQ(engine().settings.limitStrength, c.limited) << c.line;
        EXPECT_EQ(engine().settings.elo, c.elo) << c.line;
    }
    // A new engine (a new handshake) keeps the rating.
    run({"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1700",
         "uci"});
    EXPECT_TRUE(engine().settings.limitStrength);
    EXPECT_EQ(engine().settings.elo, 1700);
}

TEST_F(ShellFixture, UciBookOptionsLoadOrDropTheBook) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    OpeningBook book;
    book.insert(engine().board.hashKey, makeMoveWord(E2, E4, PAWN), 10, 50, 30);
    const std::string bookFile = dir_.track("own.bin");
    ASSERT_TRUE(book.save(bookFile));
    const std::string notABook = dir_.write("notabook.bin", "no book at all");
    const std::string missing = dir_.path() + "/missing.bin";
    const std::string withoutBook = ": playing without a book";
    struct Case {
        std::string line;
        std::string answer; // empty: none
        bool bookLoaded;
    };
    const Case cases[] = {
        {"setoption name BookFile value " + bookFile, "", false}, // OwnBook is still off
        {"setoption name OwnBook value true", "", true},
        {"setoption name BookFile value " + missing,
         "info string book " + missing + " cannot be opened" + withoutBook, false},
        {"setoption name BookFile value " + notABook,
         "info string book " + notABook + " is neither a Tarvok nor a polyglot book" + withoutBook,
         false},
        {"setoption name BookFile value " + bookFile, "", true},
        {"setoption name ownbook value FALSE", "", false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> expected =
            c.answer.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.answer};
        EXPECT_EQ(run({c.line.c_str()}), expected) << c.line;
        EXPECT_EQ(!engine().openingBook.empty(), c.bookLoaded) << c.line;
    }
    run({"setoption name OwnBook value true", "uci"}); // a new engine, the same book
    EXPECT_FALSE(engine().openingBook.empty());
}

TEST_F(ShellFixture, SetOptionWaitsForTheSearchToEnd) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    pretendThinking(true); // as inside a search
    EXPECT_TRUE(run({"setoption name Hash value 16"}).empty());
    EXPECT_EQ(engine().hashTable.megabytes(), 2u);
    pretendThinking(false);
    EXPECT_EQ(runLoop("isready\n"), std::vector<std::string>{"readyok"});
    EXPECT_EQ(engine().hashTable.megabytes(), 16u);
}

// The table size in use is named once per game and after every new table, before the search's
// first report.
TEST_F(ShellFixture, TheFirstSearchOfAGameNamesTheTableSize) {
    shell_->protocol = ProtocolUci;
    run({"uci", "position startpos"});
    auto firstLineOfGo = [&] { return run({"go depth 1"}).front(); };
    EXPECT_EQ(firstLineOfGo(), "info string hash 2 MB");
    EXPECT_EQ(firstLineOfGo().rfind("info depth 1 ", 0), 0u);
    run({"setoption name Hash value 5"});
    EXPECT_EQ(firstLineOfGo(), "info string hash 4 MB");
    EXPECT_EQ(firstLineOfGo().rfind("info depth 1 ", 0), 0u);
    run({"ucinewgame", "position startpos"});
    EXPECT_EQ(firstLineOfGo(), "info string hash 4 MB");
}

TEST_F(ShellFixture, UciBenchIsTheCommandLineBench) {
    shell_->protocol = ProtocolUci;
    run({"uci"});
    const std::vector<std::string> out = run({"bench 2"});
    ASSERT_EQ(out.size(), 32u + 5u); // a line per position, three totals, the two closing lines
    for (const std::string& line : out) EXPECT_TRUE(protocol_lines::isUciLine(line)) << line;
    const std::string total = out[32].substr(std::string("Total nodes: ").size());
    EXPECT_EQ(out.end()[-2], total + " nodes");
    EXPECT_EQ(out.back().rfind(" nps"), out.back().size() - 4);
    EXPECT_EQ(run({"bench 0"}),
              std::vector<std::string>{"info string bench takes a depth of 1..64"});
}

// A variation can end in a move left over from a longer line of an earlier iteration; every
// report form shows it only as far as it can be played, and the engine's position stays.
TEST_F(ShellFixture, ReportsShowTheVariationOnlyAsFarAsItIsLegal) {
    const Move e2e4 = makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush);
    const Move e7e5 = makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush);
    SearchPv searched, legal;
    for (Move move : {e2e4, e7e5, e2e4, makeMoveWord(B8, C6, KNIGHT)}) {
        searched.scores[searched.count] = 25;
        searched.moves[searched.count++] = move;
    }
    legal = searched;
    legal.count = 2;
    char line[4096];
    struct Form {
        const char* protocol;
        bool console;
        void (*format)(char*, size_t, int, const SearchPv&, uint64_t, double);
    };
    const Form forms[] = {
        // No search has run: the deepest ply reached is 0.
        {"uci", false,
         [](char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes, double micros) {
             formatUciReport(out, size, depth, 0, pv, nodes, micros);
         }},
        {"xboard", false, formatXboardReport},
        {"uci", true, formatConsoleReport},
    };
    for (const Form& form : forms) {
        shell_->protocol = std::string(form.protocol) == "uci" ? ProtocolUci : ProtocolXboard;
        run({form.protocol, "new"});
        if (form.console) reportToConsole(engine());
        const uint64_t key = engine().board.hashKey;
        form.format(line, sizeof line, 3, legal, 100, 1000.0);
        std::string expected = line;
        if (expected.back() == '\n') expected.pop_back();
        EXPECT_EQ(linesOf([&] {
                      ::testing::internal::CaptureStdout();
                      SearchReport report;
                      report.depth = 3;
                      report.score = searched.scores[0];
                      report.nodes = 100;
                      report.elapsedMicros = 1000.0;
                      report.pv = searched;
                      engine().report(report);
                      std::fflush(stdout);
                      return ::testing::internal::GetCapturedStdout();
                  }()),
                  std::vector<std::string>{expected})
            << form.protocol << (form.console ? " console" : "");
        EXPECT_EQ(engine().board.hashKey, key);
        EXPECT_EQ(engine().board.undoCount, 0u);
    }
}

TEST(ShellEngine, DefaultsWithoutConfigurationFile) {
    ScratchDir dir;
    Shell shell(0, dir.path() + "/tarvok.ini");
    ChessBoard& engine = EngineInspector::core(shell.createEngine(true));
    EXPECT_EQ(engine.hashTable.megabytes(), 128u);
    EXPECT_TRUE(engine.openingBook.empty());
    EXPECT_EQ(engine.limits.limitMode, LimitClock);
    EXPECT_EQ(engine.limits.movesToGo, 40u);
}

TEST(SearchLimits, SetChangesOnlyKnownModes) {
    struct Case {
        int mode;
        int32_t value;
        SearchLimit expectedMode;
        uint32_t depth;
        int64_t nodes;
        uint32_t moveTime;
    };
    const Case cases[] = {
        {LimitDepth, 9, LimitDepth, 9, 1000000, 5000000},
        {LimitNodes, -5, LimitNodes, 5, -5, 5000000},
        {LimitMoveTime, 250000, LimitMoveTime, 5, 1000000, 250000},
        {LimitMoveTime, -1, LimitMoveTime, 5, 1000000, 4294967295u},
        {LimitInfinite, 123, LimitInfinite, 5, 1000000, 5000000},
        {LimitClock, 123, LimitClock, 5, 1000000, 5000000},
        {2, 77, LimitDepth, 5, 1000000, 5000000},
        {4, 77, LimitDepth, 5, 1000000, 5000000},
        {6, 77, LimitDepth, 5, 1000000, 5000000},
        {8, 77, LimitDepth, 5, 1000000, 5000000},
    };
    for (const Case& c : cases) {
        SearchLimits limits = newGameLimits();
        limits.limitMode = LimitDepth;
        limits.set(c.mode, c.value);
        EXPECT_EQ(limits.limitMode, c.expectedMode) << c.mode;
        EXPECT_EQ(limits.depthLimit, c.depth) << c.mode;
        EXPECT_EQ(limits.nodeLimit, c.nodes) << c.mode;
        EXPECT_EQ(limits.moveTimeLimit, c.moveTime) << c.mode;
    }
}

TEST(ShellEngine, ReleaseStopsAThinkingEngineAndFreesItsTables) {
    ScratchDir dir;
    Shell shell(0, dir.write("tarvok.ini", "[Engine]\nHash=2\n"));
    ChessBoard& engine = EngineInspector::core(shell.createEngine(false));
    EXPECT_GE(engine.board.undoStack.size(), 576u);
    EXPECT_EQ(engine.hashTable.megabytes(), 2u);
    engine.thinking = 1;
    engine.releaseEngine();
    EXPECT_TRUE(engine.stopSignal.raised());
    EXPECT_EQ(engine.hashTable.entryCount(), 0u);
    EXPECT_TRUE(engine.board.undoStack.empty());
    engine.thinking = 0;
}
} // namespace
