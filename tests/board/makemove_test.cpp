// Making and unmaking moves: the move words, what each kind of move does to the board, and on
// random playouts that every make keeps the key exact and every unmake restores every field.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "support/board_test_engine.h"

namespace {

// Every field of the board that describes the position, plus the stack height.
struct Snapshot {
    // The four occupancy boards are the plain one and its three rotated forms, stored in the order
    // in which the constructor fills them.
    Bitboard occupancy[4];
    Bitboard colours[2];
    Bitboard pieces[2][7];
    uint64_t key;
    uint8_t pieceAt[64];
    uint8_t kingSquare[2];
    uint8_t castle, side, ep, fifty, inCheck, stage, phase;
    uint16_t material[2];
    uint8_t pieceCount[2][7];
    uint32_t undoCount;

    // A field added to BoardState has to be copied here as well, otherwise an unmake that fails to
    // restore it goes unnoticed by all the tests that compare snapshots.
    explicit Snapshot(const BoardState& b) {
        // Equality compares raw bytes, and the odd number of single-byte fields before material
        // leaves a padding byte. Clearing the object first gives that byte the same value in each
        // snapshot.
        std::memset(this, 0, sizeof *this);
        occupancy[0] = b.bbAllPiece;
        occupancy[1] = b.bb90R;
        occupancy[2] = b.bb45R;
        occupancy[3] = b.bb45L;
        // The copy lengths come from the arrays of this struct, so their dimensions must match
        // those in BoardState. A smaller array here would leave part of the board uncompared.
        std::memcpy(colours, b.bbColorPiece, sizeof colours);
        std::memcpy(pieces, b.bbPiece, sizeof pieces);
        key = b.hashKey;
        std::memcpy(pieceAt, b.pieceAt, sizeof pieceAt);
        std::memcpy(kingSquare, b.kingSquare, sizeof kingSquare);
        castle = b.castleRights;
        side = b.sideToMove;
        ep = b.epFile;
        fifty = b.fiftyCounter;
        inCheck = b.inCheck;
        stage = b.gameStage;
        phase = b.phase;
        std::memcpy(material, b.material, sizeof material);
        std::memcpy(pieceCount, b.pieceCount, sizeof pieceCount);
        // Just the height of the undo stack is kept. Entries above the top may differ after an
        // unmake without making two snapshots unequal.
        undoCount = b.undoCount;
    }
    // This works only because the constructor zeroes the padding before it fills the fields.
    bool operator==(const Snapshot& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

TEST(MoveWord, Encodings) {
    // The word is built from the king's squares: from 4, to 6 shifted by 6 bits, the king as 6
    // shifted by 12, and the castling flag in bit 21. That gives 0x4 + 0x180 + 0x6000 + 0x200000 =
    // 0x206184.
    EXPECT_EQ(CASTLE_WHITE_KING, 0x206184u);
    EXPECT_EQ(CASTLE_WHITE_QUEEN, 0x206084u);
    EXPECT_EQ(CASTLE_BLACK_KING, 0x206FBCu);
    EXPECT_EQ(CASTLE_BLACK_QUEEN, 0x206EBCu);
    // Here E2 is 12, E4 is 28 and a pawn is 1, so the sum is 0xC + 0x700 + 0x1000, plus bit 22 for
    // the double push: 0x40170C.
    EXPECT_EQ(makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush), 0x40170Cu);
    // The target is the empty square behind the captured pawn, D6 = 5 * 8 + 3 = 43. The word still
    // names a pawn as captured, although none stands on that square.
    const Move ep = makeMoveWord(E5, D6, PAWN, PAWN, 0, MoveEnPassant);
    EXPECT_EQ(moveTo(ep), 43);
    EXPECT_EQ(moveCaptured(ep), PAWN);
    EXPECT_TRUE(ep & (1u << 23));
}

TEST(BoardState, StartPositionFields) {
    auto engine = startedBoardEngine();
    const BoardState& b = engine->board;
    EXPECT_EQ(b.material[WHITE], 4075);
    EXPECT_EQ(b.material[BLACK], 4075);
    // The promotion test below shows a queen counting 4 and a rook 2. Two queens and four rooks
    // make 16, and the eight knights and bishops supply the other 8.
    EXPECT_EQ(b.phase, 24);
    EXPECT_EQ(b.gameStage, 0);
    // The index is the piece type, from pawn at 1 to king at 6. Slot 0 belongs to no piece and
    // must stay 0.
    const uint8_t counts[7] = {0, 8, 2, 2, 2, 1, 1};
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t) EXPECT_EQ(b.pieceCount[c][t], counts[t]);
    EXPECT_EQ(b.kingSquare[BLACK], 60);
    EXPECT_EQ(b.kingSquare[WHITE], 4);
    EXPECT_EQ(b.castleRights, 15);
    EXPECT_TRUE(checkBoard(b));
}

// Each limit is tested from both sides: phase 0 is stage 3, 1 to 8 is stage 2, 9 to 20 is stage 1,
// and from 21 on it is stage 0.
TEST(BoardState, StageOfPhase) {
    EXPECT_EQ(stageOfPhase(0), 3);
    EXPECT_EQ(stageOfPhase(1), 2);
    EXPECT_EQ(stageOfPhase(8), 2);
    EXPECT_EQ(stageOfPhase(9), 1);
    EXPECT_EQ(stageOfPhase(20), 1);
    EXPECT_EQ(stageOfPhase(21), 0);
    auto engine = startedBoardEngine();
    ASSERT_TRUE(engine->setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    ASSERT_TRUE(engine->setupFromFen("rnbqkbnr/pppppppp/8/8/3Q4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    // The phase is not capped at the 24 of the start position. One extra queen makes it 24 + 4 =
    // 28, and the stage must stay 0 rather than run out of range.
    EXPECT_EQ(engine->board.phase, 28);
    EXPECT_EQ(engine->board.gameStage, 0);
}

class MakeMove : public ::testing::Test {
  protected:
    void SetUp() override { engine = startedBoardEngine(); }
    BoardState& board() { return engine->board; }
    // The move is looked up among the root moves, so this works only while the board still stands
    // at the position set up or played through the engine. A makeMove on the board alone does not
    // refresh that list.
    Move root(int from, int to, int promo = 0) {
        Move m = findRootMove(*engine, from, to, promo);
        // A function that returns a value cannot use ASSERT_NE, so a missing move is reported here
        // and NO_MOVE goes back to the caller.
        EXPECT_NE(m, NO_MOVE) << from << "-" << to;
        return m;
    }
    std::unique_ptr<BoardTestEngine> engine;
};

TEST_F(MakeMove, DoublePushThenKnightMove) {
    const Snapshot before(board());
    const Move e4 = root(E2, E4);
    ASSERT_EQ(makeMove(board(), e4), 1);
    // The file is set after any double push, even though no black pawn stands ready to capture on
    // e3.
    EXPECT_EQ(board().epFile, 5);
    EXPECT_EQ(board().fiftyCounter, 0);
    EXPECT_EQ(board().castleRights, 15);
    // A comparison with computeKey would still pass if both changed together. The fixed number
    // also catches a change in the values the key is built from.
    EXPECT_EQ(board().hashKey, 0xA248AEAAA003FFDAull);
    EXPECT_EQ(board().sideToMove, BLACK);
    // The root list still holds white's moves, so black's reply has to be generated from the board
    // itself.
    MoveEntry list[MAX_MOVES];
    const int count = generateMoves(board(), list);
    Move nf6 = NO_MOVE;
    for (int i = 0; i < count; ++i)
        if (moveFrom(list[i].move) == G8 && moveTo(list[i].move) == F6) nf6 = list[i].move;
    ASSERT_EQ(makeMove(board(), nf6), 1);
    EXPECT_EQ(board().epFile, 0);
    // A knight move without a capture raises the counter, while the pawn move before it left it at
    // 0.
    EXPECT_EQ(board().fiftyCounter, 1);
    EXPECT_EQ(board().hashKey, computeKey(board()));
    // Moves come back in reverse order, each with the same word it was made with, because the undo
    // data is a stack.
    unmakeMove(board(), nf6);
    unmakeMove(board(), e4);
    EXPECT_TRUE(Snapshot(board()) == before);
}

TEST_F(MakeMove, CastlingMovesTheRookAndDropsBothRights) {
    ASSERT_TRUE(engine->setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    const Snapshot before(board());
    ASSERT_EQ(makeMove(board(), CASTLE_WHITE_KING), 1);
    EXPECT_EQ(board().pieceAt[F1], ROOK);
    EXPECT_EQ(board().pieceAt[H1], NO_PIECE);
    EXPECT_EQ(board().pieceAt[G1], KING);
    EXPECT_EQ(board().kingSquare[WHITE], 6);
    EXPECT_EQ(board().castleRights, BlackKingSide | BlackQueenSide);
    EXPECT_EQ(board().hashKey, computeKey(board()));
    unmakeMove(board(), CASTLE_WHITE_KING);
    EXPECT_TRUE(Snapshot(board()) == before);
    // The snapshot comparison just before proves the position is restored, so the same snapshot
    // serves for castling to the other side.
    ASSERT_EQ(makeMove(board(), CASTLE_WHITE_QUEEN), 1);
    EXPECT_EQ(board().pieceAt[D1], ROOK);
    EXPECT_EQ(board().pieceAt[A1], NO_PIECE);
    unmakeMove(board(), CASTLE_WHITE_QUEEN);
    EXPECT_TRUE(Snapshot(board()) == before);
}

TEST_F(MakeMove, RookTakesRookInTheCornerDropsBothRights) {
    ASSERT_TRUE(engine->setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1"));
    ASSERT_EQ(makeMove(board(), root(A1, A8)), 1);
    // One move touches two corners: leaving A1 costs white the queen side, and capturing on A8
    // costs black the queen side.
    EXPECT_EQ(board().castleRights, WhiteKingSide | BlackKingSide);
    EXPECT_EQ(board().hashKey, computeKey(board()));
}

TEST_F(MakeMove, RookLeavingItsCornerDropsOneRight) {
    ASSERT_TRUE(engine->setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"));
    ASSERT_EQ(makeMove(board(), root(H8, H5)), 1);
    EXPECT_EQ(board().castleRights, WhiteKingSide | WhiteQueenSide | BlackQueenSide);
}

TEST_F(MakeMove, PromotionWithCapture) {
    ASSERT_TRUE(engine->setupFromFen("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1"));
    const Snapshot before(board());
    const Move bxa8 = root(B7, A8, QUEEN);
    ASSERT_EQ(moveCaptured(bxa8), ROOK);
    ASSERT_EQ(makeMove(board(), bxa8), 1);
    // White gains a queen and loses the pawn, so 875 is the difference of the two values. Black's
    // loss of 500 is the rook.
    EXPECT_EQ(board().material[WHITE], before.material[WHITE] + 875);
    EXPECT_EQ(board().material[BLACK], before.material[BLACK] - 500);
    // The new queen adds 4 and the captured rook takes 2 away. The pawn that disappears does not
    // count in the phase.
    EXPECT_EQ(board().phase, before.phase + 4 - 2);
    EXPECT_EQ(board().pieceCount[WHITE][PAWN], 0);
    EXPECT_EQ(board().pieceCount[WHITE][QUEEN], 1);
    EXPECT_EQ(board().pieceAt[A8], QUEEN);
    unmakeMove(board(), bxa8);
    EXPECT_TRUE(Snapshot(board()) == before);
}

TEST_F(MakeMove, EnPassantCaptureAndBack) {
    ASSERT_TRUE(playMoves(*engine, "e2e4 a7a6 e4e5 d7d5"));
    const Snapshot before(board());
    const Move exd6 = root(E5, D6);
    ASSERT_TRUE(isEnPassant(exd6));
    ASSERT_EQ(makeMove(board(), exd6), 1);
    // The captured pawn stands on D5, not on the target square D6, so D5 has to be emptied in the
    // square array as well as in the occupancy.
    EXPECT_EQ(board().pieceAt[D5], NO_PIECE);
    EXPECT_FALSE(board().bbAllPiece & bitMask[D5]);
    EXPECT_EQ(board().pieceAt[D6], PAWN);
    EXPECT_EQ(board().pieceCount[BLACK][PAWN], 7);
    unmakeMove(board(), exd6);
    EXPECT_EQ(board().pieceAt[D5], PAWN);
    EXPECT_TRUE(Snapshot(board()) == before);
}

TEST_F(MakeMove, MovesThatLeaveTheKingAttackedAreIllegal) {
    struct Case {
        const char* fen;
        int from, to;
    };
    const Case cases[] = {
        {"4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1", E2, C3}, // pinned knight leaves the file
        {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", D3, D4},     // king next to the enemy king
        {"4k3/8/8/8/4r3/8/8/4K3 w - - 0 1", E1, E2},   // king steps back along the check
        {"4k3/8/8/8/8/8/8/r3K3 w - - 0 1", E1, F1},    // stays on the checking rank
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", B5, C6},   // en passant exposes the king
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(engine->setupFromFen(c.fen)) << c.fen;
        const Snapshot before(board());
        // The lookup must succeed: the generator lists these moves although they are illegal, and
        // leaves it to makeMove to find that out.
        const Move m = root(c.from, c.to);
        // A result of 0 does not mean the move was refused. It stays on the board with black to
        // move, and the caller must unmake it just like a legal one.
        EXPECT_EQ(makeMove(board(), m), 0) << c.fen;
        EXPECT_EQ(board().sideToMove, BLACK) << c.fen;
        unmakeMove(board(), m);
        EXPECT_TRUE(Snapshot(board()) == before) << c.fen;
    }
}

TEST_F(MakeMove, NullMoveClearsTheEnPassantFileAndComesBack) {
    ASSERT_TRUE(playMoves(*engine, "e2e4"));
    const Snapshot before(board());
    makeNullMove(board());
    EXPECT_EQ(board().sideToMove, WHITE);
    EXPECT_EQ(board().epFile, 0);
    // The double push left the counter at 0 and the file at 5. Passing raises the first and clears
    // the second, since the right to capture en passant lasts one move.
    EXPECT_EQ(board().fiftyCounter, 1);
    EXPECT_EQ(board().undoStack[board().undoCount - 1].move, NO_MOVE);
    EXPECT_EQ(board().hashKey, computeKey(board()));
    unmakeNullMove(board());
    EXPECT_TRUE(Snapshot(board()) == before);
}

// Random legal playouts from several positions: at every position every generated move is
// made (the key must equal the key computed from scratch and the key foreseen before the move)
// and unmade (every field must be as
// before). The checked core verifies all board invariants after each make and unmake too.
TEST(MakeUnmake, RestoresEveryFieldOnRandomPlayouts) {
    auto engine = startedBoardEngine();
    BoardState& board = engine->board;
    // The seed is fixed and the index is taken by remainder, so the same games are played on each
    // run and a failure can be repeated.
    std::mt19937 random(7);
    const char* starts[] = {START_FEN, KIWIPETE_FEN, EN_PASSANT_PINS_FEN, CHECKS_FEN,
                            "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 0 1"};
    MoveEntry list[MAX_MOVES];
    MoveEntry legal[MAX_MOVES];
    int positions = 0;
    for (int game = 0; game < 60; ++game) {
        ASSERT_TRUE(engine->setupFromFen(starts[game % 5]));
        // A playout goes at most 120 plies deep, plus one trial move on top, so room for 200
        // entries is enough.
        board.ensureUndoRoom(200);
        for (int ply = 0; ply < 120; ++ply) {
            const int count = generateMoves(board, list);
            const Snapshot before(board);
            int legalCount = 0;
            for (int i = 0; i < count; ++i) {
                const Move m = list[i].move;
                // This must be computed before makeMove, since it foresees the key from the
                // position the move starts in.
                const uint64_t predicted = keyAfterMove(board, m);
                // Only legal moves are kept for choosing the next ply, but illegal ones pass
                // through the same key and unmake checks below.
                if (makeMove(board, m)) legal[legalCount++] = list[i];
                ASSERT_EQ(board.hashKey, computeKey(board));
                ASSERT_EQ(board.hashKey, predicted) << "move " << std::hex << m;
                unmakeMove(board, m);
                ASSERT_TRUE(Snapshot(board) == before) << "move " << std::hex << m;
            }
            ++positions;
            if (legalCount == 0) break;
            // This move is not taken back, so the next ply starts from it. Its result needs no
            // check because the move already proved legal in the loop above.
            makeMove(board, legal[random() % legalCount].move);
        }
    }
    // Sixty games of 120 plies allow at most 7200 positions. The lower limit guards against
    // playouts that end so early that little is tested.
    EXPECT_GT(positions, 3000);
}

} // namespace
