// Move text: reading coordinate moves from a GUI, writing the long notation, coordinate text
// and SAN, and reading SAN as game collections write it.
#include <gtest/gtest.h>

#include <string>

#include "board/movetext.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"

namespace {

// The text is copied into the returned string before the local buffer goes away. The longest text
// expected here, "e5xd6 e.p", takes 10 of the 16 bytes with its terminator.
std::string longText(Move m) {
    char text[16];
    moveToText(m, text);
    return text;
}

std::string coordinate(Move m) {
    char text[8];
    moveToCoordinate(m, text);
    return text;
}

// SAN of `m` in the engine's position, disambiguated against its legal moves.
std::string san(ChessBoard& engine, Move m) {
    MoveEntry legal[MAX_MOVES];
    // The root list also contains moves that leave the king attacked. They must be dropped first,
    // or a pinned piece would count as a rival and force a needless file or rank into the text.
    const int count =
        keepLegalMoves(engine.board, engine.rootMoves, int(engine.rootMoveCount), legal);
    char text[16];
    moveToSan(m, text, legal, count);
    return text;
}

TEST(CoordinateMoves, PlayedOrRejected) {
    auto engine = startedBoardEngine();
    const uint64_t start = engine->board.hashKey;
    // Each text breaks a different rule: capitals, a rank off the board, too few characters, none
    // at all, a letter too many, a move no piece can make, a file off the board, a trailing blank,
    // and castling through the pieces of the start position.
    for (const char* bad : {"E2E4", "e2e9", "e2", "", "e2e4qq", "e2e5", "i2i4", "e2e4 ", "e1g1"}) {
        EXPECT_FALSE(engine->playCoordinateMove(bad)) << bad;
        // The key and the record length are checked after each text, so a rejected move may not
        // leave even a trial move behind.
        EXPECT_EQ(engine->board.hashKey, start);
        EXPECT_EQ(engine->game.gameRecordLength, 0);
    }
    ASSERT_TRUE(engine->playCoordinateMove("e2e4"));
    EXPECT_EQ(engine->game.gameRecordLength, 1);
    // After a move is played, bestMove holds its full word, including the double-push flag that
    // the text "e2e4" does not mention.
    EXPECT_EQ(engine->bestMove, makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush));
    EXPECT_EQ(engine->game.repetitionCount, 1u);
    // The single entry is the position after the move; the start position is not on the stack.
    EXPECT_EQ(engine->game.repetitionStack[0].key, engine->board.hashKey);
    EXPECT_EQ(engine->rootMoveCount, 20u); // the list is black's now
}

TEST(CoordinateMoves, PromotionLetters) {
    auto engine = startedBoardEngine();
    const struct {
        const char* text;
        // A value of -1 marks a text that must be rejected; otherwise this is the piece expected.
        // A missing letter means a queen, while a capital letter or a king is refused.
        int promo;
    } cases[] = {{"d7d8q", -1},     {"e7e8q", QUEEN}, {"e7e8r", ROOK}, {"e7e8b", BISHOP},
                 {"e7e8n", KNIGHT}, {"e7e8", QUEEN},  {"e7e8Q", -1},   {"e7e8k", -1}};
    for (const auto& c : cases) {
        // The position is set up anew for each text, because an accepted move changes the board
        // and hands the turn to black.
        ASSERT_TRUE(engine->setupFromFen("3k4/4P3/8/8/8/8/8/K7 w - - 0 1"));
        const bool played = engine->playCoordinateMove(c.text);
        EXPECT_EQ(played, c.promo > 0) << c.text;
        // After a rejected text bestMove says nothing about that text, so the piece is checked
        // only when the move was played.
        if (played) {
            EXPECT_EQ(movePromotion(engine->bestMove), c.promo) << c.text;
        }
    }
}

TEST(CoordinateMoves, CastlingByTheKingsSquaresAndPinnedPieces) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    ASSERT_TRUE(engine->playCoordinateMove("e1g1"));
    // The text gives just the king's two squares. The move played must carry the castling flag, or
    // the rook would stay in its corner.
    EXPECT_TRUE(isCastle(engine->bestMove));
    ASSERT_TRUE(engine->playCoordinateMove("e8c8"));
    EXPECT_EQ(engine->bestMove, CASTLE_BLACK_QUEEN);

    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1"));
    const uint64_t key = engine->board.hashKey;
    // The knight's jump is among the generated moves, but it opens the e-file to the rook on e4.
    // The undo count of 0 below shows that no trial move remains on the board.
    EXPECT_FALSE(engine->playCoordinateMove("e2c3")); // pinned knight
    EXPECT_EQ(engine->board.hashKey, key);
    EXPECT_EQ(engine->board.undoCount, 0u);
    EXPECT_EQ(engine->game.gameRecordLength, 0);
}

TEST(MoveText, LongNotation) {
    // The writer gets only the move word and no board, so the moving piece, the capture, the
    // promotion and the castling flag must all be found in the word.
    EXPECT_EQ(longText(NO_MOVE), "empty");
    EXPECT_EQ(longText(makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush)), "e2-e4");
    EXPECT_EQ(longText(makeMoveWord(G1, F3, KNIGHT)), "Ng1-f3");
    EXPECT_EQ(longText(makeMoveWord(B5, C6, BISHOP, KNIGHT)), "Bb5xc6");
    // The suffix comes from the en-passant flag and is written without a final dot.
    EXPECT_EQ(longText(makeMoveWord(E5, D6, PAWN, PAWN, 0, MoveEnPassant)), "e5xd6 e.p");
    EXPECT_EQ(longText(makeMoveWord(E7, D8, PAWN, ROOK, QUEEN)), "e7xd8=Q");
    EXPECT_EQ(longText(makeMoveWord(B7, A8, PAWN, ROOK, QUEEN)), "b7xa8=Q");
    EXPECT_EQ(longText(makeMoveWord(E7, E8, PAWN, 0, KNIGHT)), "e7-e8=N");
    EXPECT_EQ(longText(CASTLE_WHITE_KING), "O-O");
    EXPECT_EQ(longText(CASTLE_BLACK_QUEEN), "O-O-O");
}

TEST(MoveText, CoordinateText) {
    EXPECT_EQ(coordinate(makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush)), "e2e4");
    EXPECT_EQ(coordinate(makeMoveWord(E7, E8, PAWN, 0, QUEEN)), "e7e8q");
    EXPECT_EQ(coordinate(makeMoveWord(A2, B1, PAWN, KNIGHT, KNIGHT)), "a2b1n");
    // Castling is written as the king's own step, and the promotion letter is in lower case, which
    // is the form playCoordinateMove accepts.
    EXPECT_EQ(coordinate(CASTLE_WHITE_KING), "e1g1");
    EXPECT_EQ(coordinate(CASTLE_BLACK_QUEEN), "e8c8");
    // No move becomes four zeros here, unlike the word "empty" in the long notation.
    EXPECT_EQ(coordinate(NO_MOVE), "0000");
}

TEST(San, Disambiguation) {
    auto engine = startedBoardEngine();
    struct Case {
        const char* fen;
        int from, to;
        const char* text;
    };
    // The file letter is tried first, then the rank digit, then both. Against a knight on f3 or f1
    // the one on b1 is Nbd2, against one on b3 it is N1d2, and against b3 and f1 together neither
    // is enough, so it is Nb1d2.
    const Case cases[] = {
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", B1, D2, "Nbd2"},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", B1, D2, "Nbd2"},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", B1, D2, "N1d2"},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", B1, D2, "Nb1d2"},
        {"4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", B1, D2, "Nd2"},
        {"4k3/8/8/R7/8/8/8/R3K3 w - - 0 1", A1, A3, "R1a3"},
        {"4k3/8/8/8/8/8/4K3/R6R w - - 0 1", A1, D1, "Rad1"},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", E4, D5, "exd5"},
        {"4k3/8/8/8/4P3/8/8/4K3 w - - 0 1", E4, E5, "e5"},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", E1, F2, "Kf2"},
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", E1, D2, "Kd2"},
        {"r3k3/8/8/8/8/8/8/4K2R b q - 0 1", E8, C8, "O-O-O"},
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", E1, G1, "O-O"},
        // A pinned knight's move is no candidate: only one knight can really go to e7.
        {"4k1n1/8/2n5/1B6/8/8/8/4K3 b - - 0 1", G8, E7, "Ne7"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen)) << c.fen;
        Move m = NO_MOVE;
        // Source and target are enough to find the move, because no row holds a promotion, where
        // four moves would share the same two squares.
        for (uint32_t i = 0; i < engine->rootMoveCount; ++i)
            if (moveFrom(engine->rootMoves[i].move) == c.from &&
                moveTo(engine->rootMoves[i].move) == c.to)
                m = engine->rootMoves[i].move;
        ASSERT_NE(m, NO_MOVE) << c.fen;
        EXPECT_EQ(san(*engine, m), c.text) << c.fen;
    }
}

TEST(San, PromotionsAndEnPassant) {
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
    // The new queen attacks the king on e8 along the empty rank, yet the text ends at the piece
    // letter: the writer adds no check sign.
    EXPECT_EQ(san(*engine, findRootMove(*engine, B7, A8, QUEEN)), "bxa8=Q");
    EXPECT_EQ(san(*engine, findRootMove(*engine, B7, B8, KNIGHT)), "b8=N");
    ASSERT_TRUE(playMoves(*engine, ""));
    ASSERT_TRUE(engine->setupFromFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1"));
    // Standard SAN carries no en-passant suffix.
    EXPECT_EQ(san(*engine, findRootMove(*engine, E5, D6)), "exd6");
}

TEST(San, Reading) {
    auto engine = startedBoardEngine();
    struct Case {
        const char* fen;
        const char* text;
        int from, to, promo; // from -1: rejected
    };
    // Signs after a move are skipped without being verified, so "e4+" reads although e4 gives no
    // check. Zeros serve as well as the letter O in castling. A promotion must name its piece,
    // unlike in coordinate text, where a missing letter means a queen.
    const Case cases[] = {
        {START_FEN, "Nf3", G1, F3, 0},
        {START_FEN, "e4", E2, E4, 0},
        {START_FEN, "e4+", E2, E4, 0},
        {START_FEN, "Nf3!?", G1, F3, 0},
        {START_FEN, "Kx", -1, 0, 0},
        {START_FEN, "Z4", -1, 0, 0},
        {START_FEN, "e5", -1, 0, 0},
        {START_FEN, "O-O", -1, 0, 0},
        {START_FEN, "", -1, 0, 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nbd2", B1, D2, 0},
        {"4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", "Nfd2", F3, D2, 0},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "N1d2", B1, D2, 0},
        {"4k3/8/8/8/8/1N6/8/1N2K3 w - - 0 1", "N3d2", B3, D2, 0},
        {"4k3/8/8/8/8/1N6/8/1N2KN2 w - - 0 1", "Nb1d2", B1, D2, 0},
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "exd5", E4, D5, 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "exd6", E5, D6, 0},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=Q", E7, E8, QUEEN},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=N+", E7, E8, KNIGHT},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8", -1, 0, 0}, // no promotion piece
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=K", -1, 0, 0},
        {"3k4/4P3/8/8/8/8/8/K7 w - - 0 1", "e8=X", -1, 0, 0},
        {"4k3/8/8/8/8/8/4P3/K7 w - - 0 1", "e3=Q", -1, 0, 0}, // not a promotion
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O", E1, G1, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", E1, C1, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O+", E8, G8, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "0-0-0#", E8, C8, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "0-0", E8, G8, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "O-O-Ox", -1, 0, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Qk - 0 1", "O-O-O", -1, 0, 0}, // no right
        {"r3k2r/8/8/8/8/8/5R2/4K3 b kq - 0 1", "O-O", -1, 0, 0},   // through an attacked square
        // The c6 knight is pinned: Ne7 means the g8 knight.
        {"4k1n1/8/2n5/1B6/8/8/8/4K3 b - - 0 1", "Ne7", G8, E7, 0},
        {"4k1n1/8/2n5/1B6/8/8/8/4K3 b - - 0 1", "Nce7", -1, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen)) << c.fen;
        const uint64_t key = engine->board.hashKey;
        // This arbitrary value shows whether a rejected text writes to the result: it must still
        // be there afterwards.
        Move m = 12345;
        const bool read = engine->parseSan(c.text, m);
        // Both checks stand before the branch, so reading may not change the position whether the
        // text is accepted or rejected.
        EXPECT_EQ(engine->board.hashKey, key);
        EXPECT_EQ(engine->board.undoCount, 0u);
        if (c.from < 0) {
            EXPECT_FALSE(read) << c.fen << " " << c.text;
            EXPECT_EQ(m, 12345u);
            // The row has no squares to compare, since its from is -1 and the other numbers are
            // fillers.
            continue;
        }
        ASSERT_TRUE(read) << c.fen << " " << c.text;
        EXPECT_EQ(moveFrom(m), c.from) << c.text;
        EXPECT_EQ(moveTo(m), c.to) << c.text;
        EXPECT_EQ(movePromotion(m), c.promo) << c.text;
        // The move read is exactly a generated move, so it can be made safely.
        EXPECT_NE(findRootMove(*engine, c.from, c.to, c.promo), NO_MOVE);
        // The whole word is compared, so flags such as en passant and castling, which the squares
        // alone do not show, must match as well.
        EXPECT_EQ(findRootMove(*engine, c.from, c.to, c.promo), m);
    }
}

// This ties the writer to the reader. If a text were too short to tell two pieces apart, the
// reader would reject it or return another move.
TEST(San, WrittenTextReadsBackOnRandomPositions) {
    auto engine = startedBoardEngine();
    for (const char* fen : {START_FEN, KIWIPETE_FEN, CHECKS_FEN, EN_PASSANT_PINS_FEN,
                            "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 0 1"}) {
        ASSERT_TRUE(engine->setupFromFen(fen));
        MoveEntry legal[MAX_MOVES];
        // The same filtered list goes to the writer for each move, so rivals are judged against
        // all the legal moves of the position.
        const int count =
            keepLegalMoves(engine->board, engine->rootMoves, int(engine->rootMoveCount), legal);
        for (int i = 0; i < count; ++i) {
            char text[16];
            moveToSan(legal[i].move, text, legal, count);
            Move read = NO_MOVE;
            // Reading leaves the board as it was, so one set-up serves for all the moves of a
            // position.
            ASSERT_TRUE(engine->parseSan(text, read)) << fen << " " << text;
            // Equality of the full words also covers promotions, where several moves share both
            // squares and differ only in the new piece.
            EXPECT_EQ(read, legal[i].move) << fen << " " << text;
        }
    }
}

} // namespace
