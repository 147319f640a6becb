// The evaluation's terms on hand-built positions: each case names one accumulator and the
// values white and black must reach there, worked out by hand in the comment beside it.
#include <gtest/gtest.h>

#include <memory>

#include "engine/silentengine.h"
#include "eval/evaluate.h"

namespace {

constexpr const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

class EvalTerms : public ::testing::Test {
  protected:
    void setUp(const char* fen) { ASSERT_TRUE(engine->setupFromFen(fen)) << fen; }
    int fullScore(EvalTrace& trace) {
        return evaluateTraced(engine->board, -INFINITE_SCORE, INFINITE_SCORE, 0, trace);
    }
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
};

struct TermCase {
    const char* what;
    const char* fen;
    EvalTerm term;
    int white;
    int black;
};

const TermCase termCases[] = {
    // ---- Start position and the first move ----
    // 4075 and the bishop pair
    {"start: material", START, TermMaterial, 4125, 4125},
    // knights b1/g1 -24 each, rooks a1/h1 -4 each, queen on rank 1 -10, king e1 0
    {"start: placement", START, TermPlacement, -66, -66},
    {"start: knights reach two squares each", START, TermMobility, 4, 4},
    {"start: no pawn attacks rank 3", START, TermSafeMobility, 4, 4},
    {"start: shield complete", START, TermKingSafety, 0, 0},
    {"1.e4: mobility", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", TermMobility,
     14, 4},
    {"1.e4: a6 is covered by b7", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
     TermSafeMobility, 13, 4},
    {"1.e4: e-pawn on the fourth rank",
     "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", TermKingSafety, -25, 0},

    // ---- Material ----
    {"bishop pair", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", TermMaterial, 700, 0},
    // stage 3: five pawns give 2, three give 1
    {"ending pawn bonus", "4k3/ppp5/8/8/8/8/PPPPP3/4K3 w - - 0 1", TermMaterial, 502, 301},

    // ---- Fixed patterns ----
    {"blocked d- and e-pawns", "4k3/3pp3/3nN3/8/8/3Bb3/3PP3/4K3 w - - 0 1", TermPatterns, -40, -40},
    {"trapped bishops count once", "4k3/B6B/1p4p1/8/8/1P6/b7/4K3 w - - 0 1", TermPatterns, -50,
     -50},
    {"uncastled king f1 shuts in the h1 rook",
     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR w kq - 0 1", TermPatterns, -50, 0},
    {"king b1 shuts in the a1 rook", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RK1Q1BNR w kq - 0 1",
     TermPatterns, -50, 0},
    {"black king f8 shuts in the h8 rook", "rnbq1knr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
     TermPatterns, 0, -50},
    {"no trapped rook in an ending", "4k3/8/8/8/8/8/8/5K1R w - - 0 1", TermPatterns, 0, 0},

    // ---- Pawn structure ----
    // e2: doubled -10, isolated -20; e3: isolated -20; e7: isolated -20; nothing passed
    {"doubled isolated pair", "4k3/4p3/8/8/8/4P3/4P3/4K3 w - - 0 1", TermPawns, -50, -20},
    // e2 and e3 doubled and isolated -30 each, e4 isolated -20
    {"tripled pawns", "4k3/4p3/8/8/4P3/4P3/4P3/4K3 w - - 0 1", TermPawns, -80, -20},
    // e3 backward (d4 ahead, no f-pawn); d4 is not
    {"backward e3", "4k3/3p4/8/8/3P4/4P3/8/4K3 w - - 0 1", TermPawns, -10, -20},
    {"d3 and e3 side by side", "4k3/3p4/8/8/8/3PP3/8/4K3 w - - 0 1", TermPawns, 0, -20},
    // stage 3; e5 isolated -20, passed past the level d5 +100; d5 isolated -20, passed +40
    {"level pawns do not stop each other", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", TermPawns, 80, 20},
    // e4: isolated -20, passed +40 (only d3 is seen on the d-file); d3: isolated -20, passed
    // +160; d6: doubled -10, isolated -20
    {"only the front enemy pawn counts", "4k3/8/3p4/8/4P3/3p4/8/4K3 w - - 0 1", TermPawns, 20, 110},
    // stage 0, e7: isolated -20, passed +100
    {"passed e7", "rnbq1bkr/4P3/8/8/8/8/8/RNBQKBNR w - - 0 1", TermPawns, 80, 0},
    // the same, blockaded on e8: -50
    {"blockaded e7", "rnbqnbkr/4P3/8/8/8/8/8/RNBQKBNR w - - 0 1", TermPawns, 30, 0},
    // e7: passed 100 - 50 blockade + 50 support from d6; d6: backward -10, passed +80
    {"supported e7", "rnbqnbkr/4P3/3P4/8/8/8/8/RNBQKBNR w - - 0 1", TermPawns, 170, 0},
    // stage 2: e2 isolated -20, passed +200
    {"black passed e2", "4k3/8/8/8/8/8/4p3/R5K1 w - - 0 1", TermPawns, 0, 180},
    // no pawns: no pawn attacks, so every square a minor piece reaches is safe
    // (bishop c3 10 squares, rook h1 9, knight d5 8)
    {"no pawns: mobility", "4k3/8/8/3n4/8/2B5/8/4K2R w - - 0 1", TermMobility, 19, 8},
    {"no pawns: safe mobility", "4k3/8/8/3n4/8/2B5/8/4K2R w - - 0 1", TermSafeMobility, 19, 8},
    {"no pawns: no structure", "4k3/8/8/3n4/8/2B5/8/4K2R w - - 0 1", TermPawns, 0, 0},

    // ---- Knights, rooks and queens (stage 2 unless said) ----
    // knight d5 +8, outpost +32, kings on e1/e8 0
    {"outpost from e4", "4k3/8/8/3N4/4P3/8/8/4K3 w - - 0 1", TermPlacement, 40, 0},
    {"outpost from c4", "4k3/8/8/3N4/2P5/8/8/4K3 w - - 0 1", TermPlacement, 40, 0},
    {"c6 pawn denies the outpost", "4k3/8/2p5/3N4/4P3/8/8/4K3 w - - 0 1", TermPlacement, 8, 0},
    {"rook on a half-open file", "4k3/8/4p3/8/4R3/8/8/4K3 w - - 0 1", TermPlacement, 10, 0},
    {"rook on an open file", "4k3/8/4p3/8/3R4/8/8/4K3 w - - 0 1", TermPlacement, 15, 0},
    {"rook behind its own pawn", "4k3/8/4p3/8/4R3/8/4P3/4K3 w - - 0 1", TermPlacement, 0, 0},
    {"black rook on a half-open file", "4k3/8/8/4r3/8/4P3/8/4K3 w - - 0 1", TermPlacement, 0, 10},
    // rook c7 open file +15, seventh +20; black king g8 -24
    {"rook on the seventh, king on the back rank", "6k1/2R5/8/8/8/8/8/4K3 w - - 0 1", TermPlacement,
     35, -24},
    // black king g7 -16
    {"rook on the seventh, pawn on it", "8/p1R3k1/8/8/8/8/8/4K3 w - - 0 1", TermPlacement, 35, -16},
    {"rook on an empty seventh", "8/2R3k1/8/8/8/8/8/4K3 w - - 0 1", TermPlacement, 15, -16},
    // queen c7 +8, seventh +10
    {"queen on the seventh", "6k1/2Q5/8/8/8/8/8/4K3 w - - 0 1", TermPlacement, 18, -24},
    // d1 reaches a1-c1, e1-g1 and d2, d3; d4 reaches its rank and d2, d3, d5-d8
    {"doubled rooks: mobility", "4k3/8/8/8/3R4/8/8/3R3K w - - 0 1", TermMobility, 21, 0},
    // +15 each, king h1 -32
    {"doubled rooks: open file", "4k3/8/8/8/3R4/8/8/3R3K w - - 0 1", TermPlacement, -2, 0},
    // bishop a1 keeps c3 although the d5 knight covers it; the f2 rook loses f4 and f6
    {"bishop ignores knights, rook does not", "k7/8/8/3n4/8/8/5R2/B6K w - - 0 1", TermSafeMobility,
     19, 8},
    {"bishop and rook mobility", "k7/8/8/3n4/8/8/5R2/B6K w - - 0 1", TermMobility, 21, 8},
    // the d4 queen loses b2, b4, b6, c5, d5, e5 to the b5 rook
    {"queen against rook attacks", "k7/8/8/1r6/3Q4/8/8/7K w - - 0 1", TermSafeMobility, 21, 14},
    {"queen and rook mobility", "k7/8/8/1r6/3Q4/8/8/7K w - - 0 1", TermMobility, 27, 14},
    // knight d5 two steps from e7: +30; bishop f6 one step: +20; rook a8 four: +10
    {"tropism", "R7/4k3/5B2/3N4/8/8/8/4K3 w - - 0 1", TermTropism, 60, 0},

    // ---- Early queen (stage 0) ----
    // a third knight instead of the queen keeps stage 0: knights -24 -10 -24, rooks -8, -20
    {"no queen at home, none at all", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBNKBNR w KQkq - 0 1",
     TermPlacement, -86, -66},
    {"queen out on h5", "rnbqkbnr/pppp1ppp/8/4p2Q/4P3/8/PPPP1PPP/RNB1KBNR b KQkq - 1 2",
     TermPlacement, -76, -66},

    // ---- King ----
    // knight b1 -24, rooks a1 -4 and f1 -1, queen -10, king g1 +32
    {"castled king: placement", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w kq - 0 1",
     TermPlacement, -7, -66},
    {"castled king: full shield", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1 w kq - 0 1",
     TermKingSafety, 0, 0},
    {"g-pawn on g3", "rnbqkbnr/pppppppp/8/8/8/6P1/PPPPPP1P/RNBQ1RK1 w kq - 0 1", TermKingSafety,
     -20, 0},
    {"no g-pawn", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPP1P/RNBQ1RK1 w kq - 0 1", TermKingSafety, -30, 0},
    {"h-pawn on h4", "rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQ1RK1 w kq - 0 1", TermKingSafety, -25,
     0},
    // stage 1: the a1 king looks at the a- and b-files only; black's e8 king misses three
    // files and sees d7, d8 and e7 attacked
    {"king in the corner", "2r1k2r/8/8/8/8/8/8/K2QR3 w - - 0 1", TermKingSafety, -60, -120},
    {"king on h3 has no shield", "rnbqkbnr/pppppppp/8/8/8/7K/PPPPPP2/RNBQ1BNR w kq - 0 1",
     TermKingSafety, 0, 0},
    {"king on g3 has one", "rnbqkbnr/pppppppp/8/8/8/6K1/PPPPPP2/RNBQ1BNR w kq - 0 1",
     TermKingSafety, -60, 0},
    {"black king on a6 has no shield", "rnbq1bnr/2pppppp/k7/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
     TermKingSafety, 0, 0},
    {"black king on b6 has one", "rnbq1bnr/2pppppp/1k6/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1",
     TermKingSafety, 0, -60},
    // f1, f2 and h2 attacked around g1; black: e-file open, d7 attacked
    {"king zone", "rnbqk2r/pppp1ppp/b7/2b5/8/5n2/PPP2PPP/RNBQ1RK1 w kq - 0 1", TermKingSafety, -30,
     -40},
    {"ending king: no safety terms", "4k3/8/8/3r4/4K3/8/8/8 b - - 0 1", TermKingSafety, 0, 0},
    {"ending king: centre", "4k3/8/8/3r4/4K3/8/8/8 b - - 0 1", TermPlacement, 32, 15},
};

TEST_F(EvalTerms, TermValues) {
    for (const TermCase& c : termCases) {
        SCOPED_TRACE(c.what);
        setUp(c.fen);
        EvalTrace trace;
        fullScore(trace);
        ASSERT_FALSE(trace.draw);
        EXPECT_EQ(trace.terms[c.term][WHITE], c.white);
        EXPECT_EQ(trace.terms[c.term][BLACK], c.black);
    }
}

struct ScoreCase {
    const char* what;
    const char* fen;
    int alpha;
    int beta;
    int lazy;
    int score;
    bool draw;
};

// White has a rook more; black has two pawns more in the second position (s = 300).
constexpr const char* ROOK_UP = "1nbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQk - 0 1";
constexpr const char* THREE_UP = "1nbqkbnr/pppppppp/8/8/8/8/2PPPPPP/RNBQKBNR w KQk - 0 1";
constexpr const char* THREE_DOWN = "1nbqkbnr/pppppppp/8/8/8/8/2PPPPPP/RNBQKBNR b KQk - 0 1";

const ScoreCase scoreCases[] = {
    {"start, white to move", START, -INFINITE_SCORE, INFINITE_SCORE, 0, 0, false},
    {"start, black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1",
     -INFINITE_SCORE, INFINITE_SCORE, 0, 0, false},
    // mobility +10, safe mobility 2 x 9, e-file shield -25: white is 3 ahead
    {"after 1.e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -INFINITE_SCORE,
     INFINITE_SCORE, 0, -3, false},
    {"lazy: a rook up", ROOK_UP, -50, 50, 1, 500, false},
    {"lazy: exactly at beta", THREE_UP, -1000, 100, 1, 300, false},
    {"lazy: exactly at alpha", THREE_DOWN, -100, 1000, 1, -300, false},
    // knight against rook, stage 2
    {"knight side to move", "4k3/8/8/8/8/2N5/8/4K2r w - - 0 1", -INFINITE_SCORE, INFINITE_SCORE, 0,
     0, true},
    {"queen against lone king, king to move", "4k3/8/8/8/8/8/8/3QK3 b - - 0 1", -INFINITE_SCORE,
     INFINITE_SCORE, 0, 0, true},
    {"two knights to move", "4k3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", -INFINITE_SCORE, INFINITE_SCORE, 0,
     0, true},
    // the knights cannot mate even though material says -325 and the window is narrow
    {"draw before the lazy exit", "3qk3/8/8/8/8/8/8/1N2K1N1 w - - 0 1", -50, 50, 1, 0, true},
};

TEST_F(EvalTerms, Scores) {
    for (const ScoreCase& c : scoreCases) {
        SCOPED_TRACE(c.what);
        setUp(c.fen);
        EvalTrace trace;
        EXPECT_EQ(evaluate(engine->board, c.alpha, c.beta, c.lazy), c.score);
        EXPECT_EQ(evaluateTraced(engine->board, c.alpha, c.beta, c.lazy, trace), c.score);
        EXPECT_EQ(trace.draw, c.draw);
    }
}

// Positions the draw recognition must leave alone: they get the full pass.
TEST_F(EvalTerms, NotRecognisedAsDraws) {
    const char* fens[] = {
        "4k3/8/8/8/8/2N5/8/4K2r b - - 0 1",    // the rook side to move
        "4k3/8/8/8/8/8/8/3QK3 w - - 0 1",      // the queen side to move
        "4k3/8/8/8/8/8/8/1N2KB2 w - - 0 1",    // knight and bishop
        "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1",    // two bishops
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",     // a pawn
        "rnbqkbnr/8/8/8/8/8/8/4K3 w kq - 0 1", // bare king, but stage 1
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        setUp(fen);
        EvalTrace trace;
        fullScore(trace);
        EXPECT_FALSE(trace.draw);
    }
}

// The lazy exit needs the margin exactly; one centipawn short and the whole pass runs.
TEST_F(EvalTerms, LazyExitNeedsTheFullMargin) {
    setUp(THREE_UP);
    EvalTrace full;
    const int score = fullScore(full);
    EvalTrace trace;
    EXPECT_EQ(evaluateTraced(engine->board, -1000, 101, 1, trace), score);
    EXPECT_FALSE(trace.lazyExit);
    setUp(ROOK_UP);
    const int rookUp = evaluate(engine->board, -50, 50, 0);
    EXPECT_NE(rookUp, 500);
    EXPECT_EQ(rookUp, fullScore(full));
}

} // namespace
