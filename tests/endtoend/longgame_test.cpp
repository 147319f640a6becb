// Games of 6000 half-moves: played into the engine, taken back, searched, and set up through
// both protocols of the real program, which must then stand in exactly the game's final
// position (its divide lists the same legal moves) and answer with a legal move.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/enginepipe.h"
#include "support/longgame.h"
#include "support/search_fixture.h"
#include "tools/perft.h"

namespace {
constexpr int GAME_PLIES = 6000;
constexpr uint32_t GAME_SEED = 20240611;
constexpr int ANSWER_MS = 60000; // a busy machine and a sanitizer build are slow

// The game once per test run, with the legal moves of its final position in long notation.
struct LongGame {
    std::vector<std::string> moves;
    std::vector<std::string> finalMoves; // divide's text of every legal move at the end
    std::vector<std::string> finalCoordinates;
};

const LongGame& longGameOf6000() {
    static const LongGame game = [] {
        LongGame g;
        auto engine = startedBoardEngine();
        g.moves = longGame(*engine, GAME_PLIES, GAME_SEED);
        engine->generateRootMoves();
        MoveEntry legal[MAX_MOVES];
        int count =
            keepLegalMoves(engine->board, engine->rootMoves, int(engine->rootMoveCount), legal);
        for (int i = 0; i < count; ++i) {
            char text[16], coordinate[8];
            moveToText(legal[i].move, text);
            moveToCoordinate(legal[i].move, coordinate);
            g.finalMoves.push_back(text);
            g.finalCoordinates.push_back(coordinate);
        }
        std::sort(g.finalMoves.begin(), g.finalMoves.end());
        return g;
    }();
    return game;
}

bool isFinalMove(const std::string& coordinate) {
    const auto& legal = longGameOf6000().finalCoordinates;
    return std::find(legal.begin(), legal.end(), coordinate) != legal.end();
}

TEST(LongGameSearch, TheGameHasAllItsHalfMovesAndSpecialMoves) {
    const LongGame& game = longGameOf6000();
    ASSERT_EQ(int(game.moves.size()), GAME_PLIES);
    EXPECT_FALSE(game.finalMoves.empty());
    // Promotions happen on the way, so the long game is not only shuffling.
    EXPECT_TRUE(std::any_of(game.moves.begin(), game.moves.end(),
                            [](const std::string& m) { return m.size() == 5; }));
}

TEST(LongGameSearch, PlayedTakenBackAndSearchedInTheEngine) {
    RecordingEngine engine;
    startForSearch(engine);
    const uint64_t startKey = engine.board.hashKey;
    for (const std::string& move : longGameOf6000().moves)
        ASSERT_TRUE(engine.playCoordinateMove(move.c_str())) << move;
    EXPECT_EQ(engine.game.gameRecordLength, GAME_PLIES);
    const uint64_t finalKey = engine.board.hashKey;

    // Searched to a depth and to a node count on top of the whole game.
    for (auto [mode, value] : {std::pair{LimitDepth, 3}, std::pair{LimitNodes, 20000}}) {
        setLimit(engine, mode, value);
        engine.startThinking();
        ASSERT_NE(engine.searchMove, NO_MOVE);
        EXPECT_TRUE(isFinalMove(coordinates(engine.searchMove)));
        ASSERT_TRUE(engine.undoMove());
        EXPECT_EQ(engine.board.hashKey, finalKey);
    }
    while (engine.undoMove()) {
    }
    EXPECT_EQ(engine.game.gameRecordLength, 0);
    EXPECT_EQ(engine.board.hashKey, startKey);
}

// The real program in a scratch directory with a small table.
class LongGameProtocols : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.write("tarvok.ini", "[Engine]\nHash=8\n");
        ASSERT_TRUE(engine_.start({tarvokBinary()}, dir_.path()));
        ASSERT_TRUE(engine_.readLine(ANSWER_MS)); // the banner
    }
    // The legal moves divide 1 lists, sorted, read up to the line `sync` answers with.
    std::vector<std::string> divideMoves(const std::string& sync, const std::string& answer) {
        engine_.send("divide 1");
        engine_.send(sync);
        std::vector<std::string> seen;
        EXPECT_TRUE(
            engine_.readUntil([&](const std::string& l) { return l == answer; }, ANSWER_MS, &seen));
        std::vector<std::string> moves;
        for (const std::string& line : seen) {
            size_t colon = line.find(" : ");
            if (colon == std::string::npos) continue;
            std::string move = line.substr(0, colon);
            moves.push_back(move.substr(move.find_first_not_of(' ')));
        }
        std::sort(moves.begin(), moves.end());
        return moves;
    }
    // The move of the next move line that begins with `prefix`.
    std::string nextMove(const std::string& prefix) {
        std::optional<std::string> line = engine_.readUntilPrefix(prefix, ANSWER_MS);
        EXPECT_TRUE(line) << "no " << prefix << "line";
        return line ? line->substr(prefix.size()) : "";
    }

    ScratchDir dir_;
    EnginePipe engine_;
};

TEST_F(LongGameProtocols, UciPositionWithTheWholeGame) {
    const LongGame& game = longGameOf6000();
    engine_.send("uci");
    ASSERT_TRUE(engine_.readUntil([](const std::string& l) { return l == "uciok"; }, ANSWER_MS));
    engine_.send("position startpos moves " + joined(game.moves));
    EXPECT_EQ(divideMoves("isready", "readyok"), game.finalMoves);
    for (const char* go : {"go depth 3", "go nodes 20000"}) {
        engine_.send("position startpos moves " + joined(game.moves));
        engine_.send(go);
        const std::string move = nextMove("bestmove ");
        EXPECT_TRUE(isFinalMove(move)) << go << ": " << move;
    }
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}

TEST_F(LongGameProtocols, XboardForceThenTheWholeGame) {
    const LongGame& game = longGameOf6000();
    engine_.send("xboard");
    engine_.send("new");
    engine_.send("force");
    engine_.sendRaw(joined(game.moves, "\n") + "\n");
    EXPECT_EQ(divideMoves("ping 1", "pong 1"), game.finalMoves);
    engine_.send("sd 3");
    engine_.send("go");
    const std::string move = nextMove("move ");
    EXPECT_TRUE(isFinalMove(move)) << move;
    engine_.send("quit");
    EXPECT_EQ(engine_.waitExit(ANSWER_MS), 1);
}
} // namespace
