// Making and unmaking moves: every field of the board is updated incrementally with XORs and
// byte stores, after the position as it was is saved in the undo record; unmaking copies it
// back (a few wide copies instead of undoing each step).
#include "board/makemove.h"

#include "board/zobrist.h"

#ifdef TARVOK_CHECK_BOARD
#include <cstdio>
#include <cstdlib>
#endif

namespace {

constexpr uint8_t colourRights[2] = {BlackKingSide | BlackQueenSide,
                                     WhiteKingSide | WhiteQueenSide};

// One more half-move without a capture or pawn move. The count is one byte: it stays at 255
// instead of wrapping to 0, where a long game would lose its fifty-move draw.
constexpr uint8_t nextFiftyCount(uint8_t count) {
    return count == 255 ? count : uint8_t(count + 1);
}

inline uint64_t pieceKey(const uint64_t* keys, int type, int colour, int square) {
    return keys[((type - 1) * 2 + colour) * 64 + square];
}

// XOR the keys of the castling rights in `rights` (bit i is castleKeys[i]).
inline uint64_t castleKeysOf(const ZobristKeys& zobrist, unsigned rights) {
    uint64_t key = 0;
    for (int i = 0; i < 4; ++i)
        if (rights >> i & 1) key ^= zobrist.castleKeys[i];
    return key;
}

// The castling rights a move gives up: a king move both of its side, a rook leaving its
// castling square or taken on it the right of that rook; only rights still held count. (makeMove
// finds them step by step as it updates the board; this is the same rule in one piece.)
inline unsigned rightsLost(const BoardState& board, Move move) {
    const int side = board.sideToMove;
    unsigned lost = 0;
    if (moveCaptured(move) == ROOK)
        lost |= board.castling.rightOfRookSquare[moveTo(move)] & colourRights[side ^ 1];
    if (movePiece(move) == KING)
        lost |= colourRights[side];
    else if (movePiece(move) == ROOK)
        lost |= board.castling.rightOfRookSquare[moveFrom(move)] & colourRights[side];
    return lost & board.castleRights;
}

// The key after the move, found without making it. makeMove updates the key step by step with
// the board instead: computing it apart there costs the move generator's perft a few percent.
inline uint64_t keyAfter(const BoardState& board, Move move, unsigned lostRights) {
    const int side = board.sideToMove;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int type = movePiece(move);
    const int captured = moveCaptured(move);
    const int promo = movePromotion(move);
    const uint64_t* keys = zobristKeys.pieceKeys;

    // The mover leaves its square and arrives, promoted when the move says so; the other side
    // moves next.
    uint64_t key = board.hashKey ^ zobristKeys.sideKey ^ pieceKey(keys, type, side, from) ^
                   pieceKey(keys, promo ? promo : type, side, to);
    // The captured piece leaves the board (the pawn taken en passant from beside the target).
    if (captured) {
        const int cs = !(move & MoveEnPassant) ? to : side == WHITE ? to - 8 : to + 8;
        key ^= pieceKey(keys, captured, side ^ 1, cs);
    }
    // Any old en-passant chance is gone; a double push opens one on its file.
    if (board.epFile) key ^= zobristKeys.epKeys[board.epFile - 1];
    if (move & MoveDoublePush) key ^= zobristKeys.epKeys[fileOf(to)];
    // Castling also moves the rook.
    if (move & MoveCastle) {
        const CastleRookMove rook = castleRook(board.castling, to);
        key ^= pieceKey(keys, ROOK, side, rook.from) ^ pieceKey(keys, ROOK, side, rook.to);
    }
    return lostRights ? key ^ castleKeysOf(zobristKeys, lostRights) : key;
}

// Is the mover's king attacked after the move? A side without a king (a set-up position that
// is not real chess) can never be in check.
inline bool kingAttacked(const BoardState& board, int side) {
    if (!board.bbPiece[side][KING]) return false;
    const int opp = side ^ 1;
    const int k = board.kingSquare[side];
    const Bitboard* enemy = board.bbPiece[opp];
    if (pawnAttacks[side][k] & enemy[PAWN]) return true;
    if (knightAttacks[k] & enemy[KNIGHT]) return true;
    // The sliders' lines are looked along only when such a slider stands on one of them.
    const Bitboard diagonal = (enemy[BISHOP] | enemy[QUEEN]) & diagonalLines.v[k];
    if (diagonal && (board.bishopAttacksFrom(k) & diagonal)) return true;
    const Bitboard straight = (enemy[ROOK] | enemy[QUEEN]) & straightLines.v[k];
    if (straight && (board.rookAttacksFrom(k) & straight)) return true;
    return (kingAttacks[k] & enemy[KING]) != 0;
}

#ifdef TARVOK_CHECK_BOARD
void verifyBoard(const BoardState& board, const char* what, Move move) {
    const char* why = nullptr;
    if (checkBoard(board, &why)) return;
    std::fprintf(stderr, "board broken after %s of move 0x%x: %s\n", what, unsigned(move), why);
    std::abort();
}
void verifyUndoRoom(const BoardState& board, Move move) {
    if (board.undoCount < board.undoStack.size()) return;
    std::fprintf(stderr, "undo stack full (%u records) at move 0x%x\n", unsigned(board.undoCount),
                 unsigned(move));
    std::abort();
}
#endif

} // namespace

uint64_t keyAfterMove(const BoardState& board, Move move) {
    return keyAfter(board, move, rightsLost(board, move));
}

int makeMove(BoardState& board, Move move) {
#ifdef TARVOK_CHECK_BOARD
    verifyUndoRoom(board, move);
#endif
    const int side = board.sideToMove;
    const int opp = side ^ 1;
    const int from = moveFrom(move);
    const int to = moveTo(move);
    const int type = movePiece(move);
    const int captured = moveCaptured(move);
    const int promo = movePromotion(move);
    const uint64_t* keys = zobristKeys.pieceKeys;
    uint64_t key = board.hashKey;

    // 1. Remember the position as it is.
    UndoRecord& record = board.undoStack[board.undoCount++];
    copyPosition(record.before, board);
    record.move = move;

    // 2. A pawn move or a capture resets the fifty-move count.
    board.fiftyCounter =
        board.pieceAt[from] == PAWN || captured ? 0 : nextFiftyCount(board.fiftyCounter);

    // 3. The mover leaves its square.
    const Bitboard fromBit = bitMask[from];
    board.bbPiece[side][type] ^= fromBit;
    board.bbColorPiece[side] ^= fromBit;
    key ^= pieceKey(keys, type, side, from);
    board.toggleOccupancy(from);

    // 4. Any old en-passant chance is gone.
    if (board.epFile) key ^= zobristKeys.epKeys[board.epFile - 1];
    board.pieceAt[from] = NO_PIECE;

    const Bitboard toBit = bitMask[to];
    unsigned lostRights = 0;

    // 5. The captured piece leaves the board.
    if (captured) {
        board.phase = uint8_t(board.phase - phaseWeight[captured]);
        board.material[opp] = uint16_t(board.material[opp] - pieceValue[captured]);
        board.pieceCount[opp][captured] -= 1;
        int cs = to;
        if (move & MoveEnPassant) {
            cs = side == WHITE ? to - 8 : to + 8;
            board.toggleOccupancy(cs);
            board.pieceAt[cs] = NO_PIECE;
        }
        board.bbPiece[opp][captured] ^= bitMask[cs];
        board.bbColorPiece[opp] ^= bitMask[cs];
        key ^= pieceKey(keys, captured, opp, cs);
        if (captured == ROOK)
            lostRights |= board.castling.rightOfRookSquare[to] & colourRights[opp];
    }

    // 6. The destination becomes occupied unless a piece was captured there.
    if (!captured || (move & MoveEnPassant)) board.toggleOccupancy(to);

    // 7-8. The arriving piece, promoted when the move says so.
    int arriving = type;
    if (promo) {
        arriving = promo;
        board.phase = uint8_t(board.phase + phaseWeight[promo]);
        board.material[side] = uint16_t(board.material[side] + pieceValue[promo] - 100);
        board.pieceCount[side][PAWN] -= 1;
        board.pieceCount[side][promo] += 1;
    }
    board.bbPiece[side][arriving] ^= toBit;
    board.bbColorPiece[side] ^= toBit;
    key ^= pieceKey(keys, arriving, side, to);
    board.pieceAt[to] = uint8_t(arriving);

    // 9. A double push opens an en-passant chance on its file.
    if (move & MoveDoublePush) {
        board.epFile = uint8_t(fileOf(to) + 1);
        key ^= zobristKeys.epKeys[fileOf(to)];
    } else {
        board.epFile = 0;
    }

    // 10. Castling also moves the rook.
    if (move & MoveCastle) {
        const CastleRookMove rook = castleRook(board.castling, to);
        const Bitboard rookBits = bitMask[rook.from] ^ bitMask[rook.to]; // 0: the rook stays
        board.bbPiece[side][ROOK] ^= rookBits;
        board.bbColorPiece[side] ^= rookBits;
        key ^= pieceKey(keys, ROOK, side, rook.from) ^ pieceKey(keys, ROOK, side, rook.to);
        board.toggleOccupancy(rook.from);
        board.toggleOccupancy(rook.to);
        // In Chess960 the rook may start where the king arrives, or arrive where it started.
        board.pieceAt[rook.from] = NO_PIECE;
        board.pieceAt[to] = KING;
        board.pieceAt[rook.to] = ROOK;
    }

    // 11. A king move gives up both rights, a rook leaving its castling square its right.
    if (type == KING) {
        board.kingSquare[side] = uint8_t(to);
        lostRights |= colourRights[side];
    } else if (type == ROOK) {
        lostRights |= board.castling.rightOfRookSquare[from] & colourRights[side];
    }
    lostRights &= board.castleRights;
    if (lostRights) {
        board.castleRights = uint8_t(board.castleRights ^ lostRights);
        key ^= castleKeysOf(zobristKeys, lostRights);
    }

    // 12-13. The other side moves next; the stage follows the material.
    key ^= zobristKeys.sideKey;
    board.hashKey = key;
    board.gameStage = stageOfPhase(board.phase);

    // 14-15. Legal when the mover's own king is not left attacked.
    const bool illegal = kingAttacked(board, side);
    board.sideToMove = uint8_t(opp);
#ifdef TARVOK_CHECK_BOARD
    verifyBoard(board, "makeMove", move);
#endif
    return illegal ? 0 : 1;
}

int unmakeMove(BoardState& board, [[maybe_unused]] Move move) {
    copyPosition(board, board.undoStack[--board.undoCount].before);
#ifdef TARVOK_CHECK_BOARD
    verifyBoard(board, "unmakeMove", move);
#endif
    return 1;
}

void makeNullMove(BoardState& board) {
#ifdef TARVOK_CHECK_BOARD
    verifyUndoRoom(board, NO_MOVE);
#endif
    UndoRecord& record = board.undoStack[board.undoCount++];
    record.before.hashKey = board.hashKey;
    record.before.epFile = board.epFile;
    record.before.fiftyCounter = board.fiftyCounter;
    record.move = NO_MOVE;
    if (board.epFile) {
        board.hashKey ^= zobristKeys.epKeys[board.epFile - 1];
        board.epFile = 0;
    }
    board.fiftyCounter = nextFiftyCount(board.fiftyCounter);
    board.hashKey ^= zobristKeys.sideKey;
    board.sideToMove ^= 1;
#ifdef TARVOK_CHECK_BOARD
    verifyBoard(board, "makeNullMove", NO_MOVE);
#endif
}

void unmakeNullMove(BoardState& board) {
    const PositionState& before = board.undoStack[--board.undoCount].before;
    board.hashKey = before.hashKey;
    board.epFile = before.epFile;
    board.fiftyCounter = before.fiftyCounter;
    board.sideToMove ^= 1;
#ifdef TARVOK_CHECK_BOARD
    verifyBoard(board, "unmakeNullMove", NO_MOVE);
#endif
}
