// Reading PGN into opening lines: which move texts a game contributes, how the games are
// counted with their results, and what the reader steps over.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "book/bookbuilder.h"

namespace {

// "e4 e5 = 2 games, 1 white, 0 black, 1 draw" is written "e4 e5 : 2 1 0 1".
std::string describe(const OpeningLineTable& lines, uint32_t index) {
    std::string text;
    // Every move brings its own trailing space, so the text before the colon ends in one: "e4 e5 "
    // gives "e4 e5 : 2 1 0 1", and the expected strings must be spaced the same way.
    for (const std::string& move : lineMoves(lines, index)) text += move + " ";
    const OpeningLine& line = lines[index];
    return text + ": " + std::to_string(line.games) + " " + std::to_string(line.whiteWins) + " " +
           std::to_string(line.blackWins) + " " + std::to_string(line.draws);
}

// Runs the reader over a PGN given as text and renders the resulting table entry by entry in table
// order, so one comparison of string vectors checks moves, counts, order and the absence of extra
// lines.
std::vector<std::string> collect(const std::string& pgn, int plies) {
    const std::string path = "book_lines_test.pgn";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the reader opens it. Binary mode keeps the line endings exactly as the case
    // spells them, carriage returns included.
    std::ofstream(path, std::ios::binary) << pgn;
    OpeningLineTable lines;
    // An ASSERT macro returns without a value and would not compile in a function that returns a
    // vector. EXPECT also lets the file be removed after a failure.
    EXPECT_TRUE(collectOpeningLines(path, plies, lines));
    std::remove(path.c_str());
    std::vector<std::string> described;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        // The stored length must agree with the moves rebuilt from the table: for "e4 e5 Nf3" both
        // are 3.
        EXPECT_EQ(lines[i].moveCount, lineMoves(lines, i).size());
        described.push_back(describe(lines, i));
    }
    return described;
}

// One game for each result, with shared beginnings: all three start with e4 and the first two
// agree throughout. Four half-moves therefore give 1 line of one move, 2 of two, 2 of three and 2
// of four, 7 in all.
const char* THREE_GAMES = "[Event \"one\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n"
                          "[Event \"two\"]\n[Result \"1/2-1/2\"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n\n"
                          "[Event \"three\"]\n[Result \"0-1\"]\n\n1. e4 c5 2. Nf3 d6 0-1\n";

struct LinesCase {
    const char* name;
    std::string pgn;
    // Both the length a game must reach to count and the length at which its lines stop. With 4, a
    // longer game still gives only its beginnings of 1, 2, 3 and 4 half-moves, and a game of 3
    // gives none.
    int plies;
    std::vector<std::string> lines; // in table order
};

// The games count may exceed the sum of the results: in "no Result tag" two games reach d4 but
// only one has a result, hence "2 1 0 0". In the case of the skipped rest, the tag in the middle
// of a line starts no game, and the "1. d4 d5" below it still belongs to the first game, so d4 is
// counted once, as a black win.
const LinesCase linesCases[] = {
    {"three games, two half-moves",
     THREE_GAMES,
     2,
     {"e4 : 3 1 1 1", "e4 e5 : 2 1 0 1", "e4 c5 : 1 0 1 0"}},
    {"three games, four half-moves",
     THREE_GAMES,
     4,
     {"e4 : 3 1 1 1", "e4 e5 : 2 1 0 1", "e4 e5 Nf3 : 2 1 0 1", "e4 e5 Nf3 Nc6 : 2 1 0 1",
      "e4 c5 : 1 0 1 0", "e4 c5 Nf3 : 1 0 1 0", "e4 c5 Nf3 d6 : 1 0 1 0"}},
    {"comments, variations and glyphs between the moves",
     "[Result \"1-0\"]\n{before {the} game} 1. e4 {best {by {test}}} $1 e5 (1... c5 2. Nf3 (2. c3 "
     "{x} d5)) 2. $14 Nf3 Nc6 $2 3. Bb5 1-0\n",
     4,
     {"e4 : 1 1 0 0", "e4 e5 : 1 1 0 0", "e4 e5 Nf3 : 1 1 0 0", "e4 e5 Nf3 Nc6 : 1 1 0 0"}},
    {"comments and variations over several lines",
     "[Result \"0-1\"]\n1. e4 {a comment\nthat says 2. d4 and\n} e5 (1... c5\n2. Nf3 (2. c3\n"
     "d5)\n) 2. Nf3 ; to the end of the line d4 d5\nNc6 0-1\n",
     4,
     {"e4 : 1 0 1 0", "e4 e5 : 1 0 1 0", "e4 e5 Nf3 : 1 0 1 0", "e4 e5 Nf3 Nc6 : 1 0 1 0"}},
    {"no Result tag",
     "[Event \"x\"]\n1. d4 d5 *\n[Result \"1-0\"]\n1. d4 d5 1-0\n",
     2,
     {"d4 : 2 1 0 0", "d4 d5 : 2 1 0 0"}},
    {"an unknown Result value counts as none", "[Result \"*\"]\n1. d4 d5 *\n", 1, {"d4 : 1 0 0 0"}},
    {"a game shorter than the line length adds nothing",
     "[Result \"1-0\"]\n1. e4 e5 2. Nf3 1-0\n[Result \"0-1\"]\n1. c4 c5 2. Nc3 Nc6 3. g3 g6 4. Bg2 "
     "Bg7 5. e3 e6 6. Nge2 Nge7 7. O-O O-O 8. d3 d6 9. a3 a6 10. b4 b6 11. Rb1 Rb8 12. Bb2 Bb7 "
     "13. Qd2 Qd7 14. Rfc1 Rfc8 15. h3 h6 16. Kh2 Kh7 17. f4 f5 18. g4 fxg4 19. hxg4 Bxb2 20. "
     "Rxb2 Rf8 0-1\n",
     4,
     {"c4 : 1 0 1 0", "c4 c5 : 1 0 1 0", "c4 c5 Nc3 : 1 0 1 0", "c4 c5 Nc3 Nc6 : 1 0 1 0"}},
    {"the rest of a counted game is skipped up to the next tag line",
     "[Result \"1-0\"]\n1. e4 e5 2. Nf3 1-0 [Result \"0-1\"] 1. c4\n3. Bb5 *\n1. d4 d5\n"
     "[Result \"0-1\"]\n1. d4 d5 0-1\n",
     2,
     {"e4 : 1 1 0 0", "e4 e5 : 1 1 0 0", "d4 : 1 0 1 0", "d4 d5 : 1 0 1 0"}},
    {"a game without a result token ends at the next tag pair",
     "[Result \"1-0\"]\n1. e4 e5\n[Result \"0-1\"]\n1. d4 d5 2. c4 e6 0-1\n",
     3,
     {"d4 : 1 0 1 0", "d4 d5 : 1 0 1 0", "d4 d5 c4 : 1 0 1 0"}},
    {"move numbers written against the move, and black's numbers",
     "[Result \"1/2-1/2\"]\n1.e4 1...e5 2.Nf3 2... Nc6 3.Bb5 1/2-1/2\n",
     4,
     {"e4 : 1 0 0 1", "e4 e5 : 1 0 0 1", "e4 e5 Nf3 : 1 0 0 1", "e4 e5 Nf3 Nc6 : 1 0 0 1"}},
    {"check signs and castling with zeros are kept, judgement marks are not",
     "[Result \"1-0\"]\n1. e4 e5!? 2. Nf3 Nf6 3. Bc4 Bc5 4. 0-0 0-0! 5. Nxe5 d5?? 6. Bxf7+ 1-0\n",
     11,
     {"e4 : 1 1 0 0", "e4 e5 : 1 1 0 0", "e4 e5 Nf3 : 1 1 0 0", "e4 e5 Nf3 Nf6 : 1 1 0 0",
      "e4 e5 Nf3 Nf6 Bc4 : 1 1 0 0", "e4 e5 Nf3 Nf6 Bc4 Bc5 : 1 1 0 0",
      "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 : 1 1 0 0", "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 0-0 : 1 1 0 0",
      "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 0-0 Nxe5 : 1 1 0 0",
      "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 0-0 Nxe5 d5 : 1 1 0 0",
      "e4 e5 Nf3 Nf6 Bc4 Bc5 0-0 0-0 Nxe5 d5 Bxf7+ : 1 1 0 0"}},
    {"a game set up from a FEN is not counted",
     "[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n1. e4 Kd7 1-0\n"
     "[Result \"1-0\"]\n1. e4 e5 1-0\n",
     2,
     {"e4 : 1 1 0 0", "e4 e5 : 1 1 0 0"}},
    {"carriage returns, escaped lines and text before the movetext",
     "%escaped 1. d4\r\n[Result \"0-1\"]\r\n\r\nsome text 1. c4 e5\r\n0-1\r\n",
     2,
     {"c4 : 1 0 1 0", "c4 e5 : 1 0 1 0"}},
    {"a tag value with an escaped quote",
     "[Event \"the \\\"big\\\" one\"]\n[Result \"1-0\"]\n1. e4 e5 1-0\n",
     2,
     {"e4 : 1 1 0 0", "e4 e5 : 1 1 0 0"}},
    {"a file without games", "[Event \"nothing\"]\n\n", 2, {}},
};

TEST(BookLines, CollectsTheBeginningsOfEveryLongEnoughGame) {
    for (const LinesCase& c : linesCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(collect(c.pgn, c.plies), c.lines);
    }
}

TEST(BookLines, KeepsAtMostFifteenCharactersOfAMoveAndCountsTheLongestLine) {
    std::string pgn = "[Result \"1-0\"]\n";
    // Twenty numbered pairs make 40 half-moves, more than the 32 asked for below. The knight moves
    // just repeat, since the reader takes move texts without playing them on a board.
    for (int i = 1; i <= 20; ++i) pgn += std::to_string(i) + ". Nf3 Nf6 ";
    pgn += "\n[Result \"1-0\"]\n1. Nabcdefghijklmnopq4 e5 1-0\n";
    const std::string path = "book_lines_long.pgn";
    std::ofstream(path, std::ios::binary) << pgn;
    OpeningLineTable lines;
    ASSERT_TRUE(collectOpeningLines(path, 32, lines));
    // The first game gives one line for each length from 1 to 32. The second has only two
    // half-moves and adds nothing at this length.
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines.back().moveCount, 32u);
    // Emptied so that the next size check counts the second read alone.
    lines.clear();
    ASSERT_TRUE(collectOpeningLines(path, 1, lines));
    std::remove(path.c_str());
    // At one half-move both games are long enough: Nf3 comes first, the overlong move second.
    ASSERT_EQ(lines.size(), 2u);
    // The move in the file has 19 characters, N, the letters a to q and 4. The 15 kept end at n.
    EXPECT_STREQ(lines[1].move, "Nabcdefghijklmn");
}

TEST(BookLines, RefusesAMissingFileAndLineLengthsOutsideOneToThirtyTwo) {
    OpeningLineTable lines;
    EXPECT_FALSE(collectOpeningLines("no_such_games.pgn", 4, lines));
    const std::string path = "book_lines_plies.pgn";
    // The file exists this time, so the two refusals below can only come from the line length, 0
    // and 33 being the nearest values outside the range.
    std::ofstream(path) << THREE_GAMES;
    EXPECT_FALSE(collectOpeningLines(path, 0, lines));
    EXPECT_FALSE(collectOpeningLines(path, 33, lines));
    // Checked once after all three refused calls: none of them may leave a line behind.
    EXPECT_TRUE(lines.empty());
    std::remove(path.c_str());
}

TEST(BookLines, ReportsProgressAndTheGamesRead) {
    const std::string path = "book_lines_report.pgn";
    // The added fourth game has a single half-move, so at two half-moves it is read but not
    // recorded, which sets the two counts below apart.
    std::ofstream(path) << THREE_GAMES << "[Result \"1-0\"]\n1. e4 1-0\n";
    OpeningLineTable lines;
    BookBuildReport report;
    int calls = 0;
    report.onProgress = [&](const BookBuildReport&) { ++calls; };
    ASSERT_TRUE(collectOpeningLines(path, 2, lines, &report));
    std::remove(path.c_str());
    EXPECT_EQ(report.gamesRead, 4u);
    EXPECT_EQ(report.gamesRecorded, 3u);
    // The lines are e4, e4 e5 and e4 c5.
    EXPECT_EQ(report.lines, 3u);
    EXPECT_EQ(report.bytesRead, report.fileBytes);
    // Only one call is required, so the test does not fix how often progress is reported.
    EXPECT_GE(calls, 1);
}

// Chess960 games (and other variants) are not standard chess: counted apart and left out;
// a Variant tag that names standard chess changes nothing.
TEST(BookLines, SkipsGamesOfOtherVariants) {
    const std::string path = "book_lines_variants.pgn";
    std::ofstream(path) << "[Variant \"Chess960\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n"
                        << "[FEN \"bqnb1rkr/pppppppp/8/8/8/8/PPPPPPPP/BQNB1RKR w HFhf - 0 1\"]\n"
                        << "1. e4 e5 1-0\n"
                        << "[Variant \"fischerandom\"]\n[Result \"1-0\"]\n1. d4 d5 1-0\n"
                        << "[Variant \"Standard\"]\n[Result \"0-1\"]\n1. c4 e5 0-1\n";
    OpeningLineTable lines;
    BookBuildReport report;
    ASSERT_TRUE(collectOpeningLines(path, 2, lines, &report));
    std::remove(path.c_str());
    EXPECT_EQ(report.gamesRead, 3u);
    // The second game has no FEN and is recognised by its Variant tag alone.
    EXPECT_EQ(report.gamesOfOtherVariants, 2u);
    // The first game also has a FEN, yet it must appear only in the count of other variants, not
    // here as well.
    EXPECT_EQ(report.gamesSkipped, 0u);
    EXPECT_EQ(report.gamesRecorded, 1u);
    // Both come from the Standard game: c4 and c4 e5.
    EXPECT_EQ(report.lines, 2u);
}

} // namespace
