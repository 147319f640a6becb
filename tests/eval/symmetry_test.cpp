// The evaluation must not favour a colour: a position and its colour mirror (board turned top
// to bottom, colours, side to move and castling rights swapped) score the same, term by term
// with the colours exchanged. Checked over positions from random games, which also reach the
// endings where the stage-dependent tables and the draw recognition take over.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "board/makemove.h"
#include "engine/silentengine.h"
#include "eval/evaluate.h"
#include "movegen/movegen.h"

namespace {

// FEN of the board as it stands, or of its colour mirror.
std::string toFen(const BoardState& b, bool mirror) {
    static constexpr char letters[] = " pnbrqk";
    std::string fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const int s = squareOf(file, mirror ? 7 - rank : rank);
            const int type = b.pieceAt[s];
            if (type == NO_PIECE) {
                ++empty;
                continue;
            }
            if (empty) fen += char('0' + empty);
            empty = 0;
            bool white = (b.bbColorPiece[WHITE] >> s) & 1;
            if (mirror) white = !white;
            fen += white ? char(letters[type] - 'a' + 'A') : letters[type];
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    const bool whiteToMove = (b.sideToMove == WHITE) != mirror;
    fen += whiteToMove ? " w " : " b ";
    const int rights =
        mirror ? ((b.castleRights & 3) << 2) | (b.castleRights >> 2) : b.castleRights;
    std::string castle;
    if (rights & WhiteKingSide) castle += 'K';
    if (rights & WhiteQueenSide) castle += 'Q';
    if (rights & BlackKingSide) castle += 'k';
    if (rights & BlackQueenSide) castle += 'q';
    fen += castle.empty() ? "-" : castle;
    fen += " - 0 1";
    return fen;
}

bool shieldLimitBreaksSymmetry(const BoardState& b) {
    if (b.gameStage >= 2) return false;
    for (int c = BLACK; c <= WHITE; ++c) {
        const int k = b.kingSquare[c];
        if (k == A3 || k == H3 || k == A6 || k == H6) return true;
    }
    return false;
}

void expectMirrorEqual(SilentEngine& position, SilentEngine& mirrored) {
    const std::string fen = toFen(position.board, true);
    SCOPED_TRACE(toFen(position.board, false) + "  mirrored: " + fen);
    ASSERT_TRUE(mirrored.setupFromFen(fen.c_str()));
    EvalTrace a, b;
    const int score = evaluateTraced(position.board, -INFINITE_SCORE, INFINITE_SCORE, 0, a);
    const int mirrorScore = evaluateTraced(mirrored.board, -INFINITE_SCORE, INFINITE_SCORE, 0, b);
    ASSERT_EQ(a.draw, b.draw);
    const bool exception = shieldLimitBreaksSymmetry(position.board);
    for (int t = 0; t < TERM_COUNT; ++t) {
        if (exception && t == TermKingSafety) continue;
        EXPECT_EQ(a.terms[t][WHITE], b.terms[t][BLACK]) << "term " << t;
        EXPECT_EQ(a.terms[t][BLACK], b.terms[t][WHITE]) << "term " << t;
    }
    if (!exception) {
        EXPECT_EQ(score, mirrorScore);
    }
}

// One random legal move, captures preferred half of the time so that games reach endings.
bool playRandomMove(BoardState& board, std::mt19937& random) {
    MoveEntry list[MAX_MOVES];
    const int count = generateMoves(board, list);
    Move legal[MAX_MOVES];
    int legalCount = 0, captureCount = 0;
    for (int i = 0; i < count; ++i) {
        const Move m = list[i].move;
        const int ok = makeMove(board, m);
        unmakeMove(board, m);
        if (!ok) continue;
        // captures first in the array, so they can be picked on their own
        if (moveCaptured(m)) {
            legal[legalCount++] = legal[captureCount];
            legal[captureCount++] = m;
        } else {
            legal[legalCount++] = m;
        }
    }
    if (legalCount == 0) return false;
    const bool takeCapture = captureCount > 0 && (random() & 1);
    const int pick = int(random() % uint32_t(takeCapture ? captureCount : legalCount));
    makeMove(board, legal[pick]);
    return true;
}

TEST(EvalSymmetry, RandomGamesMirrorEqually) {
    auto position = makeSilentEngine();
    auto mirrored = makeSilentEngine();
    std::mt19937 random(20240611);
    int checked = 0;
    int stageSeen[4] = {};
    for (int game = 0; game < 40 && !HasFatalFailure(); ++game) {
        ASSERT_TRUE(
            position->setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        for (int ply = 0; ply < 160; ++ply) {
            expectMirrorEqual(*position, *mirrored);
            if (HasFailure()) return;
            ++checked;
            stageSeen[position->board.gameStage]++;
            if (!playRandomMove(position->board, random)) break;
            // Games end in the engine's sense too: keep the undo stack within its room.
            position->board.ensureUndoRoom(SEARCH_UNDO_ROOM);
        }
    }
    EXPECT_GT(checked, 2000);
    // The games must reach every stage, or the ending tables go unchecked.
    for (int stage = 0; stage < 4; ++stage) EXPECT_GT(stageSeen[stage], 100) << stage;
}

// The traced and the plain entry are one evaluation: same score, and the terms add up to it.
// The search's entry, with the pawn cache, gives that score too, on a structure met first and
// on one found in the cache.
TEST(EvalSymmetry, TraceAddsUpToTheScore) {
    auto position = makeSilentEngine();
    std::mt19937 random(7);
    PawnCache pawns;
    for (int game = 0; game < 10; ++game) {
        ASSERT_TRUE(
            position->setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
        for (int ply = 0; ply < 120; ++ply) {
            const BoardState& b = position->board;
            EvalTrace trace;
            const int score = evaluateTraced(b, -INFINITE_SCORE, INFINITE_SCORE, 0, trace);
            ASSERT_EQ(score, evaluate(b, -INFINITE_SCORE, INFINITE_SCORE, 0));
            ASSERT_EQ(score, evaluate(b, -INFINITE_SCORE, INFINITE_SCORE, 1));
            ASSERT_EQ(score, evaluate(b, -INFINITE_SCORE, INFINITE_SCORE, 0, pawns));
            ASSERT_EQ(score, evaluate(b, -INFINITE_SCORE, INFINITE_SCORE, 0, pawns));
            if (!trace.draw) {
                int total = 0;
                for (int t = 0; t < TERM_COUNT; ++t)
                    total += (t == TermSafeMobility ? 2 : 1) *
                             (trace.terms[t][WHITE] - trace.terms[t][BLACK]);
                ASSERT_EQ(score, b.sideToMove == WHITE ? total : -total);
            }
            if (!playRandomMove(position->board, random)) break;
            position->board.ensureUndoRoom(SEARCH_UNDO_ROOM);
        }
    }
}

} // namespace
