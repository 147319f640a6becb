// The Zobrist keys are stored in book files, so they must come out bit for bit: the reference
// Mersenne Twister, the published keys and the keys of known positions.
#include <gtest/gtest.h>

#include "board/zobrist.h"
#include "support/board_test_engine.h"

namespace {

TEST(MersenneTwister, ReproducesTheReferenceOutput) {
    // The first outputs of the reference program's own test run (init_by_array with
    // {0x123, 0x234, 0x345, 0x456}).
    MersenneTwister twister;
    const uint32_t key[4] = {0x123, 0x234, 0x345, 0x456};
    twister.initByArray(key, 4);
    const uint32_t expected[5] = {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u};
    for (uint32_t value : expected) EXPECT_EQ(twister.next(), value);
}

TEST(ZobristKeys, PublishedKeys) {
    const ZobristKeys& keys = zobristKeys;
    EXPECT_EQ(keys.piece(PAWN, BLACK, A1), 0x5564037C97755317ull);
    EXPECT_EQ(keys.piece(PAWN, BLACK, B1), 0xAE1976A7A08CDE5Aull);
    EXPECT_EQ(keys.sideKey, 0x7F33EB54E7312B5Cull);
}

// The compiler's evaluation of the drawing is the drawing: the table it left in the program
// holds every key the twister gives at run time.
TEST(ZobristKeys, CompiledTableIsTheDrawing) {
    const volatile int runtime = 0; // keeps the second drawing out of the compiler's hands
    const ZobristKeys drawn = runtime ? ZobristKeys{} : drawZobristKeys();
    for (int i = 0; i < 768; ++i) ASSERT_EQ(zobristKeys.pieceKeys[i], drawn.pieceKeys[i]) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(zobristKeys.epKeys[i], drawn.epKeys[i]) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(zobristKeys.castleKeys[i], drawn.castleKeys[i]) << i;
    EXPECT_EQ(zobristKeys.sideKey, drawn.sideKey);
}

TEST(ZobristKeys, KeysOfKnownPositions) {
    auto engine = startedBoardEngine();
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    ASSERT_TRUE(engine->setupFromFen(START_FEN));
    EXPECT_EQ(engine->board.hashKey, 0xBD29F4E08DE3216Aull);
    ASSERT_TRUE(engine->playCoordinateMove("e2e4"));
    EXPECT_EQ(engine->board.hashKey, 0xA248AEAAA003FFDAull);
    ASSERT_TRUE(
        engine->setupFromFen("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_EQ(engine->board.hashKey, 0xA248AEAAA003FFDAull);
}

TEST(ZobristKeys, SideToMoveDiffersByTheSideKey) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen(KIWIPETE_FEN));
    const uint64_t white = engine->board.hashKey;
    ASSERT_TRUE(engine->setupFromFen(
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1"));
    EXPECT_EQ(engine->board.hashKey ^ white, zobristKeys.sideKey);
}

TEST(ZobristKeys, TextForm) {
    char text[17];
    keyToHex(0xBD29F4E08DE3216Aull, text);
    EXPECT_STREQ(text, "bd29f4e08de3216a");
    keyToHex(0x12, text);
    EXPECT_STREQ(text, "0000000000000012");
}

} // namespace
