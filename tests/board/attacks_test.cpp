// The attack tables and the rotated-bitboard geometry: the published examples, and every
// sliding lookup against a plain walk along the rays on many random occupancies.
#include <gtest/gtest.h>

#include <initializer_list>
#include <random>

#include "board/attacks.h"
#include "engine/chessboard.h"
#include "support/board_test_engine.h"

namespace {

// Checks the attack, ray and mask tables against sets of squares worked out by other means. Small
// cases spell out the expected set with squares(), while the random boards use walk(), which steps
// by file and rank and reads none of the tables. The fixture builds the shared tables before its
// first test, and the tests then only read them. Sliding lookups also depend on a board's
// occupancy, so those tests clear a board and toggle squares before asking.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= Bitboard(1) << s;
    return b;
}

class AttackTables : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { buildAttackTables(); }
};

// The attack set a slider on s has along the direction steps, walked square by square.
Bitboard walk(int s, Bitboard occupied, std::initializer_list<std::pair<int, int>> steps) {
    Bitboard attacks = 0;
    for (auto [df, dr] : steps) {
        int f = fileOf(s) + df, r = rankOf(s) + dr;
        // File and rank are bounded separately, so a step east from h4 gives file 8 and ends the
        // ray instead of wrapping to a5.
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            attacks |= Bitboard(1) << squareOf(f, r);
            // The test comes after the square is added, so the first blocker belongs to the set:
            // from e4 north with e7 occupied, e5, e6 and e7.
            if (occupied >> squareOf(f, r) & 1) break;
            f += df;
            r += dr;
        }
    }
    return attacks;
}

TEST_F(AttackTables, SquareMapsMatchTheirExamples) {
    EXPECT_EQ(rot45L.v[A1], 0);
    EXPECT_EQ(rot45L.v[A2], 1);
    EXPECT_EQ(rot45L.v[B1], 2);
    EXPECT_EQ(rot45L.v[H1], 35);
    // Diagonals are numbered one after another from the a1 corner. The seven before the long one
    // hold 1+2+...+7 = 28 squares, so a8 opens it at 28 and h1 ends it at 35.
    EXPECT_EQ(rot45L.v[A8], 28);
    EXPECT_EQ(rot45L.v[H8], 63);
    EXPECT_EQ(rot45R.v[A1], 28);
    EXPECT_EQ(rot45R.v[A8], 0);
    EXPECT_EQ(rot45R.v[H1], 63);
    for (const uint8_t* map : {rot90.v, rot45L.v, rot45R.v}) {
        Bitboard image = 0;
        for (int s = 0; s < 64; ++s) image |= Bitboard(1) << map[s];
        // Two squares sharing an index would leave some other bit of the image unset.
        EXPECT_EQ(image, ~Bitboard(0)) << "a square map is not a permutation";
    }
}

TEST_F(AttackTables, SlidingLookupsOfTheExamples) {
    // Rook on a1: with b1 occupied only b1, with an empty rank b1..h1.
    EXPECT_EQ(rankAttacks[A1][1], squares({B1}));
    // The second index has b1 as its lowest bit, not the rook's own square.
    EXPECT_EQ(rankAttacks[A1][0], squares({B1, C1, D1, E1, F1, G1, H1}));

    BoardTestEngine engine;
    engine.board.clear();
    engine.board.toggleOccupancy(E2);
    engine.board.toggleOccupancy(E7);
    EXPECT_EQ(engine.board.fileLookup(E4), squares({E2, E3, E5, E6, E7}));

    engine.board.clear();
    EXPECT_EQ(engine.board.diag45LLookup(H1), squares({G2, F3, E4, D5, C6, B7, A8}));
    EXPECT_EQ(engine.board.diag45RLookup(A1), squares({B2, C3, D4, E5, F6, G7, H8}));
    // These corners are diagonals of a single square, so even an empty board gives no attacks.
    for (int s : {A1, H8}) EXPECT_EQ(engine.board.diag45LLookup(s), 0u);
    for (int s : {A8, H1}) EXPECT_EQ(engine.board.diag45RLookup(s), 0u);
}

TEST_F(AttackTables, SlidingLookupsAgreeWithRayWalksOnRandomBoards) {
    std::mt19937_64 random(2024);
    BoardState board;
    for (int trial = 0; trial < 3000; ++trial) {
        // Sparse and dense boards alike.
        Bitboard occupied = random() & random();
        // The AND leaves about a quarter of the squares occupied; this OR raises every third board
        // to about five eighths.
        if (trial % 3 == 0) occupied |= random();
        board.clear();
        // Toggling flips a square, so without the clear, leftovers from the previous trial would
        // corrupt the occupancy.
        for (Bitboard b = occupied; b;) board.toggleOccupancy(popLowestBit(b));
        for (int s = 0; s < 64; ++s) {
            ASSERT_EQ(board.rankLookup(s), walk(s, occupied, {{1, 0}, {-1, 0}})) << s;
            ASSERT_EQ(board.fileLookup(s), walk(s, occupied, {{0, 1}, {0, -1}})) << s;
            ASSERT_EQ(board.diag45RLookup(s), walk(s, occupied, {{1, 1}, {-1, -1}})) << s;
            ASSERT_EQ(board.diag45LLookup(s), walk(s, occupied, {{-1, 1}, {1, -1}})) << s;
        }
    }
}

TEST_F(AttackTables, DirectionsAndRays) {
    EXPECT_EQ(direction[E1][E8], DirNorth);
    EXPECT_EQ(direction[E8][E1], DirSouth);
    EXPECT_EQ(direction[A1][H8], DirNorthEast);
    EXPECT_EQ(direction[H1][A8], DirNorthWest);
    EXPECT_EQ(direction[A1][B3], DirNone);
    EXPECT_EQ(direction[D4][D4], DirNone);
    EXPECT_EQ(rays[DirNorth][E4], squares({E5, E6, E7, E8}));
    EXPECT_EQ(rays[DirSouthWest][C3], squares({B2, A1}));
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(rays[DirSouth][s], 0u);
        EXPECT_EQ(rays[DirNorth][56 + s], 0u);
        EXPECT_EQ(rays[DirWest][s * 8], 0u);
        EXPECT_EQ(rays[DirEast][s * 8 + 7], 0u);
    }
    // A ray holds exactly the squares that see its origin in its direction.
    for (int a = 0; a < 64; ++a)
        for (int dir = DirNorth; dir <= DirNorthWest; ++dir)
            for (int b = 0; b < 64; ++b)
                ASSERT_EQ((rays[dir][a] >> b & 1) != 0, direction[a][b] == dir) << a << " " << b;
}

TEST_F(AttackTables, StepTables) {
    EXPECT_EQ(pawnAttacks[WHITE][H2], squares({G3}));
    EXPECT_EQ(pawnAttacks[BLACK][A7], squares({B6}));
    EXPECT_EQ(pawnAttacks[WHITE][E4], squares({D5, F5}));
    EXPECT_EQ(pawnAttacks[WHITE][D8], 0u);
    EXPECT_EQ(pawnAttacks[BLACK][D1], 0u);
    EXPECT_EQ(knightAttacks[A1], squares({B3, C2}));
    EXPECT_EQ(knightAttacks[G1], squares({E2, F3, H3}));
    EXPECT_EQ(popCount(knightAttacks[D4]), 8);
    EXPECT_EQ(kingAttacks[H8], squares({G8, G7, H7}));
    EXPECT_EQ(popCount(kingAttacks[E4]), 8);
}

TEST_F(AttackTables, Masks) {
    // The long side includes b1, which the king never crosses but the rook does.
    EXPECT_EQ(castlePath[0], squares({B1, C1, D1}));
    EXPECT_EQ(castlePath[1], squares({F1, G1}));
    EXPECT_EQ(castlePath[2], squares({B8, C8, D8}));
    EXPECT_EQ(castlePath[3], squares({F8, G8}));
    EXPECT_EQ(fileMask[0], 0x0101010101010101ull);
    EXPECT_EQ(rankMask[7], 0xFF00000000000000ull);
    EXPECT_EQ(adjacentFiles[0], fileMask[1]);
    EXPECT_EQ(adjacentFiles[7], fileMask[6]);
    EXPECT_EQ(adjacentFiles[3], fileMask[2] | fileMask[4]);
    for (int s = 0; s < 64; ++s) EXPECT_EQ(clearMask[s], ~bitMask[s]);
}

} // namespace
