// The opening book seen from a GUI: a book built with tarvok-tools from a PGN and switched on
// in tarvok.ini answers in both protocols at once and without a report line, and only in the
// first 20 half-moves of a game.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/enginepipe.h"

namespace {

// A closed Ruy Lopez, 24 half-moves, in SAN for the PGN and in coordinates for the GUI.
const char* RUY_LOPEZ_PGN =
    "[Event \"book test\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O "
    "Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8 10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 1-0\n";
const std::vector<std::string> RUY_LOPEZ = {
    "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5",
    "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4", "b8d7", "b1d2", "c8b7", "b3c2", "f8e8"};

std::vector<std::string> firstMoves(size_t count) {
    return std::vector<std::string>(RUY_LOPEZ.begin(), RUY_LOPEZ.begin() + long(count));
}

// How each protocol is driven: start-up, setting up a game with its moves and asking for a
// move, and how the engine's move line and its report lines look.
struct Protocol {
    const char* name;
    std::vector<std::string> (*askMove)(const std::vector<std::string>& moves);
    const char* startCommand;
    const char* startAnswer; // the last line of the start-up answer
    const char* moveLine;    // the engine's move line starts with this
};

std::vector<std::string> uciAskMove(const std::vector<std::string>& moves) {
    std::string position = "position startpos";
    if (!moves.empty()) position += " moves";
    for (const std::string& move : moves) position += " " + move;
    return {position, "go depth 3"};
}

std::vector<std::string> xboardAskMove(const std::vector<std::string>& moves) {
    std::vector<std::string> lines = {"new", "force"};
    lines.insert(lines.end(), moves.begin(), moves.end());
    lines.push_back("sd 3");
    lines.push_back("go");
    return lines;
}

const Protocol protocols[] = {
    {"uci", uciAskMove, "uci", "uciok", "bestmove "},
    {"xboard", xboardAskMove, "xboard", "feature ", "move "},
};

class BookEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string pgn = dir.write("games.pgn", RUY_LOPEZ_PGN);
        const std::string book = dir.track("tarvokopenbook.bin");
        EnginePipe tools;
        ASSERT_TRUE(tools.start({std::string(TARVOK_BINARY_DIR) + "/tarvok-tools", "book", "build",
                                 pgn, book, "--plies", "22", "--min-games", "1"}));
        ASSERT_EQ(tools.waitExit(60000), 0) << tools.errorText();
    }

    // The program started in the test's directory, through its protocol's start-up.
    void startIn(EnginePipe& engine, const Protocol& protocol) {
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
        engine.send(protocol.startCommand);
        ASSERT_TRUE(engine.readUntilPrefix(protocol.startAnswer, 60000));
    }

    // The lines the engine prints after being asked for a move, its move line last (the
    // list is empty when no move line came).
    std::vector<std::string> askMove(EnginePipe& engine, const Protocol& protocol,
                                     const std::vector<std::string>& moves) {
        for (const std::string& line : protocol.askMove(moves)) engine.send(line);
        std::vector<std::string> seen;
        if (!engine.readUntilPrefix(protocol.moveLine, 60000, &seen)) return {};
        // A note such as the table size at the first go of a game is no search report.
        seen.erase(std::remove_if(
                       seen.begin(), seen.end(),
                       [](const std::string& line) { return line.rfind("info string ", 0) == 0; }),
                   seen.end());
        return seen;
    }

    ScratchDir dir;
};

TEST_F(BookEndToEnd, AnswersFromTheBookAtOnceInTheFirstTwentyHalfMovesOnly) {
    // Book=1 without BookFile reads tarvokopenbook.bin.
    dir.write("tarvok.ini", "[Engine]\nHash=1\nBook=1\n");
    struct Case {
        size_t gameMoves;
        const char* bookMove; // nullptr: the engine must search
    };
    const Case cases[] = {{0, "e2e4"}, {1, "e7e5"}, {19, "b8d7"}, {20, nullptr}, {21, nullptr}};
    for (const Protocol& protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        EnginePipe engine;
        ASSERT_NO_FATAL_FAILURE(startIn(engine, protocol));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.gameMoves);
            const std::vector<std::string> lines =
                askMove(engine, protocol, firstMoves(c.gameMoves));
            ASSERT_FALSE(lines.empty()) << "no move line";
            if (c.bookMove) {
                // Nothing but the move: no search ran.
                ASSERT_EQ(lines.size(), 1u) << lines.front();
                EXPECT_EQ(lines.back(), protocol.moveLine + std::string(c.bookMove));
            } else {
                // The same game also goes on in the book here, but it is no longer asked:
                // the search reports its iterations before the move.
                EXPECT_GE(lines.size(), 2u) << lines.back();
            }
        }
        engine.send("quit");
        EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);
    }
}

// A polyglot book made by Debian's polyglot (tests/data/polyglot-small.bin, five short games)
// named in tarvok.ini: its moves come at once, castling stored as the king taking its rook
// comes as the king's move, and a position it lacks is searched.
TEST_F(BookEndToEnd, PlaysFromAPolyglotBook) {
    dir.write("tarvok.ini", "[Engine]\nHash=1\nBook=1\nBookFile=" TARVOK_SOURCE_DIR
                            "/tests/data/polyglot-small.bin\n");
    struct Case {
        std::vector<std::string> gameMoves;
        std::vector<std::string> bookMoves; // empty: the engine must search
    };
    const Case cases[] = {
        {{}, {"e2e4", "d2d4", "a2a3", "a2a4"}},
        {{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5"}, {"e1g1"}},
        {{"d2d4", "d7d5", "b1c3", "b8c6", "c1f4", "c8f5", "d1d2", "d8d7", "e1c1"}, {"e8c8"}},
        {{"e2e4", "a7a6", "e4e5", "d7d5", "e5d6", "g8f6", "d6c7", "b8c6"}, {"c7d8q"}},
        {{"h2h4"}, {}},
    };
    for (const Protocol& protocol : protocols) {
        SCOPED_TRACE(protocol.name);
        EnginePipe engine;
        ASSERT_NO_FATAL_FAILURE(startIn(engine, protocol));
        if (protocol.name == std::string("uci")) {
            EXPECT_TRUE(engine.readUntilPrefix(
                "info string book " TARVOK_SOURCE_DIR
                "/tests/data/polyglot-small.bin loaded: 49 positions (polyglot)",
                10000));
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.gameMoves.size());
            const std::vector<std::string> lines = askMove(engine, protocol, c.gameMoves);
            ASSERT_FALSE(lines.empty()) << "no move line";
            if (c.bookMoves.empty()) {
                EXPECT_GE(lines.size(), 2u) << lines.back();
                continue;
            }
            ASSERT_EQ(lines.size(), 1u) << lines.front();
            const std::string move = lines.back().substr(std::string(protocol.moveLine).size());
            EXPECT_NE(std::find(c.bookMoves.begin(), c.bookMoves.end(), move), c.bookMoves.end())
                << move;
        }
        engine.send("quit");
        EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);
    }
}

// A book file of no position loads (the book stays on, and empty): the GUI is told so, and the
// engine searches.
TEST_F(BookEndToEnd, AnEmptyBookSaysSoAndSearches) {
    const std::string header("BOOK\1\0\1\0\0\0\0\0", 12); // no position follows
    dir.write("empty.bin", header);
    dir.write("tarvok.ini", "[Engine]\nHash=1\nBook=1\nBookFile=empty.bin\n");
    EnginePipe engine;
    ASSERT_NO_FATAL_FAILURE(startIn(engine, protocols[0]));
    EXPECT_EQ(engine.readLine(60000).value_or(""),
              "info string book empty.bin loaded: 0 positions, an empty book");
    EXPECT_GE(askMove(engine, protocols[0], {}).size(), 2u);
    engine.send("quit");
    EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);
}

TEST_F(BookEndToEnd, SearchesWhenTheBookIsOffOrItsFileIsMissing) {
    const char* settings[] = {"[Engine]\nHash=1\nBook=0\n", "[Engine]\nHash=1\nBook=2\n",
                              "[Engine]\nHash=1\nBook=1\nBookFile=missing.bin\n"};
    for (const char* ini : settings) {
        SCOPED_TRACE(ini);
        dir.write("tarvok.ini", ini);
        EnginePipe engine;
        ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
        engine.send("uci");
        ASSERT_TRUE(engine.readUntilPrefix("uciok", 60000));
        const std::vector<std::string> lines = askMove(engine, protocols[0], {});
        ASSERT_FALSE(lines.empty());
        EXPECT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front().rfind("info ", 0), 0u) << lines.front();
        engine.send("quit");
        EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);
    }
}

} // namespace
