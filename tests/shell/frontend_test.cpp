// The search report in its three forms.
#include <gtest/gtest.h>

#include <string>

#include "board/types.h"
#include "shell/frontend.h"
#include "shell/ucisession.h"
#include "shell/xboardsession.h"

namespace {
// The flags and pieces packed into a move matter only to the console form. There B7A8N's captured
// rook gives the x and its knight the =N of b7xa8=N, while the other two forms print plain b7a8n.
constexpr Move E2E4 = makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush);
constexpr Move E7E5 = makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush);
constexpr Move E7E8Q = makeMoveWord(E7, E8, PAWN, 0, QUEEN);
constexpr Move B7A8N = makeMoveWord(B7, A8, PAWN, ROOK, KNIGHT);
constexpr Move CASTLE = CASTLE_WHITE_KING;

SearchPv variation(int score, std::initializer_list<Move> moves) {
    SearchPv pv;
    // Set before the loop so that a variation without moves still carries its score: the empty
    // case has to print as mated in 0.
    pv.scores[0] = int16_t(score);
    for (Move move : moves) {
        pv.scores[pv.count] = int16_t(pv.count == 0 ? score : 0);
        pv.moves[pv.count++] = move;
    }
    return pv;
}

// One search result and the exact text each form must give for it, trailing blanks included; only
// the console line ends in a line feed.
struct ReportCase {
    const char* name;
    int depth;
    SearchPv pv;
    uint64_t nodes;
    double micros;
    const char* uci;
    const char* xboard;
    const char* console;
};

// Times are cut, not rounded: 83456789 microseconds become 83456 ms for UCI, 8345 hundredths for
// xboard and 01:23:456 on the console, whose speed is in thousands of nodes per second. Mates
// count plies from 32000 and print as full moves: 31997 is 3 plies away, so mate 2, which xboard
// writes as 100002; -31994 is 6 plies, so mate -3 and -100003. With no time measured the speed is
// 0 instead of a division by zero.
std::vector<ReportCase> reportCases() {
    return {
        {"ordinary", 5, variation(25, {E2E4, E7E5}), 12345, 1500000.0,
         "info depth 5 seldepth 9 score cp 25 time 1500 nodes 12345 nps 8230 pv e2e4 e7e5 ",
         "5 25 150 12345 e2e4 e7e5 ", " 5 +0.25 00:01:500    12345 8.23 e2-e4 e7-e5 \n"},
        {"losing", 12, variation(-150, {E7E8Q}), 123456789, 83456789.0,
         "info depth 12 seldepth 16 score cp -150 time 83456 nodes 123456789 nps 1479289 pv e7e8q ",
         "12 -150 8345 123456789 e7e8q ", "12 -1.50 01:23:456 123456789 1479.29 e7-e8=Q \n"},
        {"mate for", 3, variation(31997, {B7A8N}), 5000, 2000.0,
         "info depth 3 seldepth 7 score mate 2 time 2 nodes 5000 nps 2500000 pv b7a8n ",
         "3 100002 0 5000 b7a8n ", " 3 +M2 00:00:002     5000 2500.00 b7xa8=N \n"},
        {"mated", 7, variation(-31994, {CASTLE}), 10, 1000.0,
         "info depth 7 seldepth 11 score mate -3 time 1 nodes 10 nps 10000 pv e1g1 ",
         "7 -100003 0 10 e1g1 ", " 7 -M3 00:00:001       10 10.00 O-O \n"},
        {"no time measured", 1, variation(0, {E2E4}), 20, 0.0,
         "info depth 1 seldepth 5 score cp 0 time 0 nodes 20 nps 0 pv e2e4 ", "1 0 0 20 e2e4 ",
         " 1 +0.00 00:00:000       20 0.00 e2-e4 \n"},
        {"empty variation", 2, variation(-32000, {}), 1, 10.0,
         "info depth 2 seldepth 6 score mate -0 time 0 nodes 1 nps 100000 pv ", "2 -100000 0 1 ",
         " 2 -M0 00:00:000        1 100.00 \n"},
    };
}

TEST(SearchReport, ThreeForms) {
    for (const ReportCase& c : reportCases()) {
        char line[4096];
        // The selective depth goes to the UCI form alone; depth + 4 keeps it distinct from the
        // depth, so swapped arguments would show.
        formatUciReport(line, sizeof line, c.depth, c.depth + 4, c.pv, c.nodes, c.micros);
        EXPECT_STREQ(line, c.uci) << c.name;
        formatXboardReport(line, sizeof line, c.depth, c.pv, c.nodes, c.micros);
        EXPECT_STREQ(line, c.xboard) << c.name;
        formatConsoleReport(line, sizeof line, c.depth, c.pv, c.nodes, c.micros);
        EXPECT_STREQ(line, c.console) << c.name;
    }
}

TEST(SearchReport, FullVariationFitsAndSpeedKeepsItsLow32Bits) {
    SearchPv pv;
    for (int i = 0; i < MAX_PLY; ++i) pv.moves[pv.count++] = E7E8Q;
    char line[4096];
    formatUciReport(line, sizeof line, 64, 64, pv, 6000000000ull, 1.0);
    std::string text = line;
    // 6e15 nodes per second modulo 2^32, read as signed.
    EXPECT_NE(text.find(" nps " + std::to_string(int32_t(uint32_t(6000000000000000ull)))),
              std::string::npos);
    // Every move must be there: after the 4 characters of " pv " come 64 times "e7e8q ", 6
    // characters each with its blank.
    EXPECT_EQ(text.size(), text.find(" pv ") + 4 + 6 * 64u);
    char small[32];
    formatConsoleReport(small, sizeof small, 64, pv, 1, 1.0); // cut, never overrun
    // 31 characters and the terminator fill the 32 bytes.
    EXPECT_EQ(std::string(small).size(), sizeof small - 1);
}
} // namespace
