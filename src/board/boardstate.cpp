// Clearing and filling a board, its undo stack, the key from scratch and the consistency check.
#include "board/boardstate.h"

#include "board/zobrist.h"

namespace {

// Entry i pairs with castleKeys[i] in computeKey and follows the lane order of CastlingRules, so
// reordering the entries would change the key of a position with castling rights.
constexpr uint8_t castleRightBits[4] = {WhiteKingSide, WhiteQueenSide, BlackKingSide,
                                        BlackQueenSide};

// Returns false so that a check can report and leave in one statement. The text is a string
// literal, so the caller has nothing to free.
bool fail(const char** why, const char* text) {
    if (why) *why = text;
    return false;
}

// Goes from pieceAt to the bitboards; checkBitboards goes the other way, and only both together
// prove that the two views agree.
bool checkSquares(const BoardState& board, const char** why) {
    for (int s = 0; s < 64; ++s) {
        int type = board.pieceAt[s];
        Bitboard bit = bitMask[s];
        // Has to come first, because the type indexes the seven entries of bbPiece below.
        if (type > KING) return fail(why, "pieceAt holds a value above 6");
        if (type == NO_PIECE) {
            if (board.bbAllPiece & bit) return fail(why, "an empty square is occupied");
            continue;
        }
        bool white = board.bbColorPiece[WHITE] & bit;
        bool black = board.bbColorPiece[BLACK] & bit;
        // Equal flags mean neither colour or both, so one comparison covers the two faults.
        if (white == black) return fail(why, "a piece has no colour or both colours");
        if (!(board.bbPiece[white ? WHITE : BLACK][type] & bit))
            return fail(why, "a piece is missing from its piece bitboard");
        if (!(board.bbAllPiece & bit)) return fail(why, "a piece is missing from bbAllPiece");
    }
    return true;
}

bool checkBitboards(const BoardState& board, const char** why) {
    if (board.bbColorPiece[WHITE] & board.bbColorPiece[BLACK])
        return fail(why, "the colour bitboards overlap");
    if ((board.bbColorPiece[WHITE] | board.bbColorPiece[BLACK]) != board.bbAllPiece)
        return fail(why, "bbAllPiece is not the union of the colours");
    for (int colour = BLACK; colour <= WHITE; ++colour) {
        if (board.bbPiece[colour][NO_PIECE] || board.pieceCount[colour][NO_PIECE])
            return fail(why, "type 0 holds pieces");
        // Gathers the types seen so far: a type that meets it overlaps an earlier one, and after
        // the loop it must equal the colour's bitboard.
        Bitboard all = 0;
        for (int type = PAWN; type <= KING; ++type) {
            Bitboard pieces = board.bbPiece[colour][type];
            if (all & pieces) return fail(why, "two piece bitboards of one colour overlap");
            all |= pieces;
            for (Bitboard b = pieces; b;)
                if (board.pieceAt[popLowestBit(b)] != type)
                    return fail(why, "a piece bitboard disagrees with pieceAt");
            if (popCount(pieces) != board.pieceCount[colour][type])
                return fail(why, "pieceCount disagrees with the bitboards");
        }
        if (all != board.bbColorPiece[colour])
            return fail(why, "a colour bitboard is not the union of its pieces");
    }
    // Starts from empty and toggles each occupied square once, which gives the rotated boards that
    // bbAllPiece implies, whatever moves led to the position.
    Occupancy rotated{0, 0, 0, 0};
    for (Bitboard b = board.bbAllPiece; b;) rotated.toggle(popLowestBit(b));
    if (rotated.r90 != board.bb90R || rotated.r45R != board.bb45R || rotated.r45L != board.bb45L)
        return fail(why, "a rotated occupancy disagrees with bbAllPiece");
    return true;
}

bool checkSums(const BoardState& board, const char** why) {
    int phase = 0;
    for (int colour = BLACK; colour <= WHITE; ++colour) {
        int material = 0;
        for (int type = PAWN; type <= KING; ++type) {
            material += board.pieceCount[colour][type] * pieceValue[type];
            phase += board.pieceCount[colour][type] * phaseWeight[type];
        }
        if (material != board.material[colour]) return fail(why, "material is wrong");
        Bitboard king = board.bbPiece[colour][KING];
        // A colour without a king is skipped, since clear leaves an old kingSquare behind. The
        // range test stands before the lookup in bitMask, which has one entry per square.
        if (king && (board.kingSquare[colour] > 63 || !(king & bitMask[board.kingSquare[colour]])))
            return fail(why, "kingSquare is not where the king stands");
    }
    if (phase != board.phase) return fail(why, "phase is wrong");
    if (board.gameStage != stageOfPhase(board.phase)) return fail(why, "gameStage is wrong");
    return true;
}

// The range tests precede computeKey, which uses epFile - 1 as an index into epKeys.
bool checkFlags(const BoardState& board, const char** why) {
    if (board.sideToMove > 1) return fail(why, "sideToMove is not a colour");
    if (board.castleRights > 15) return fail(why, "castleRights has stray bits");
    if (board.epFile > 8) return fail(why, "epFile is out of range");
    if (board.undoCount > board.undoStack.size()) return fail(why, "the undo stack overflowed");
    if (board.hashKey != computeKey(board))
        return fail(why, "hashKey differs from the key computed from scratch");
    return true;
}

} // namespace

// Resets the position but not the castling rules or the storage of the undo stack: undoCount 0
// just makes the old records free for reuse.
void BoardState::clear() {
    bbAllPiece = bb90R = bb45R = bb45L = 0;
    for (int colour = BLACK; colour <= WHITE; ++colour) {
        bbColorPiece[colour] = 0;
        material[colour] = 0;
        for (int type = 0; type < 7; ++type) {
            bbPiece[colour][type] = 0;
            pieceCount[colour][type] = 0;
        }
    }
    for (uint8_t& piece : pieceAt) piece = NO_PIECE;
    // Only a starting value: with castleRights 15, computeKey mixes in the four castling keys even
    // on an empty board. Whoever sets up a position has to store the computed key at the end.
    hashKey = 0;
    castleRights = 15;
    sideToMove = WHITE;
    epFile = 0;
    fiftyCounter = 0;
    inCheck = 0;
    phase = 0;
    gameStage = stageOfPhase(0);
    undoCount = 0;
}

// Grows to double the size or to the need, whichever is larger: with 100 records, 90 in use and 20
// wanted, the need is 110 and the new size 200. Growing may move the records, so references into
// undoStack do not survive it.
void BoardState::ensureUndoRoom(uint32_t extra) {
    size_t needed = size_t(undoCount) + extra;
    if (undoStack.size() >= needed) return;
    size_t grown = undoStack.size() * 2;
    undoStack.resize(grown > needed ? grown : needed, UndoRecord{});
}

void BoardState::putPiece(int square, int colour, int type) {
    bbPiece[colour][type] |= bitMask[square];
    bbColorPiece[colour] |= bitMask[square];
    // The occupancies are toggled while the bitboards above are set with OR. On an occupied square
    // this would clear the occupancy bit and leave the piece bitboards set, hence the rule that
    // the square is empty.
    toggleOccupancy(square);
    pieceAt[square] = uint8_t(type);
    material[colour] = uint16_t(material[colour] + pieceValue[type]);
    phase = uint8_t(phase + phaseWeight[type]);
    pieceCount[colour][type] += 1;
    if (type == KING) kingSquare[colour] = uint8_t(square);
}

// XOR makes the order of the terms irrelevant, so an incrementally kept key can be compared with
// this one. It reads the piece bitboards and not pieceAt.
uint64_t computeKey(const BoardState& board) {
    const ZobristKeys& keys = zobristKeys;
    uint64_t key = 0;
    for (int colour = BLACK; colour <= WHITE; ++colour)
        for (int type = PAWN; type <= KING; ++type)
            for (Bitboard b = board.bbPiece[colour][type]; b;)
                key ^= keys.piece(type, colour, popLowestBit(b));
    // epFile is the file plus 1, so 3 stands for the c file and takes epKeys[2]; 0 adds nothing.
    if (board.epFile != 0) key ^= keys.epKeys[board.epFile - 1];
    for (int right = 0; right < 4; ++right)
        if (board.castleRights & castleRightBits[right]) key ^= keys.castleKeys[right];
    if (board.sideToMove == BLACK) key ^= keys.sideKey;
    return key;
}

// Stops at the first group that fails, so `why` is written at most once and stays untouched when
// the board is sound. The key comes last, computed from bitboards the earlier groups have already
// checked.
bool checkBoard(const BoardState& board, const char** why) {
    return checkSquares(board, why) && checkBitboards(board, why) && checkSums(board, why) &&
           checkFlags(board, why);
}
