// Reading a position from FEN text. The whole text is scanned and validated first, without
// touching the board, so that a rejected text leaves the engine's position as it was; only
// then is the board rebuilt from scratch.
#include <cstdio>
#include <cstring>

#include "board/fen.h"

namespace {

// Blank is shared by the fields that must be followed by a space; afterBlank_ holds the state to
// enter next. Ignore swallows the rest of the text.
enum class FenState {
    Board,
    Slash,
    Blank,
    Side,
    Castling,
    EnPassant,
    HalfMove,
    FullMove,
    Ignore,
};

// Bounds the length of each counter; digits_ counts towards it and starts again at 0 for the
// second counter.
constexpr int MAX_COUNTER_DIGITS = 30;
// Most pieces of one colour by type. Entry 0 is not consulted, because boardChar rejects NO_PIECE
// first.
constexpr int pieceLimit[7] = {0, 8, 9, 9, 9, 9, 1};

// Knows lower case only; boardChar folds White's capitals before it asks.
int pieceTypeOf(char letter) {
    switch (letter) {
    case 'p':
        return PAWN;
    case 'n':
        return KNIGHT;
    case 'b':
        return BISHOP;
    case 'r':
        return ROOK;
    case 'q':
        return QUEEN;
    case 'k':
        return KING;
    default:
        return NO_PIECE;
    }
}

// A state machine fed one character at a time. It writes into the fields as it goes, so after a
// rejection they are partly filled and must not be used. It serves for one text, since its
// counters are not reset.
class FenScanner {
  public:
    // The fields must come in fresh: piece counts and castling rights are added to what is already
    // there.
    FenScanner(FenFields& fields, bool chess960) : fields_(fields), chess960_(chess960) {}

    bool scan(const char* text) {
        for (const char* p = text; *p; ++p)
            if (!accept(*p)) return false;
        // The text must have got past the blank after the en-passant field. The counters may be
        // missing, but a text that ends in an earlier state is rejected.
        return state_ == FenState::HalfMove || state_ == FenState::FullMove ||
               state_ == FenState::Ignore;
    }

  private:
    bool accept(char ch) {
        switch (state_) {
        case FenState::Board:
            return boardChar(ch);
        case FenState::Slash:
            if (ch != '/') return false;
            // FEN lists the ranks from 8 down to 1, so each slash steps one rank down and back to
            // the a file.
            --rank_;
            file_ = 0;
            state_ = FenState::Board;
            return true;
        case FenState::Blank:
            if (ch != ' ') return false;
            state_ = afterBlank_;
            return true;
        case FenState::Side:
            if (ch != 'w' && ch != 'b') return false;
            fields_.side = ch == 'w' ? WHITE : BLACK;
            expectBlank(FenState::Castling);
            return true;
        case FenState::Castling:
            return castlingChar(ch);
        case FenState::EnPassant:
            return enPassantChar(ch);
        case FenState::HalfMove:
            return halfMoveChar(ch);
        case FenState::FullMove:
            // The full-move number is only checked for length; its value is not kept.
            if (ch >= '0' && ch <= '9') return ++digits_ <= MAX_COUNTER_DIGITS;
            state_ = FenState::Ignore; // a blank or anything else ends the FEN
            return true;
        case FenState::Ignore:
            return true;
        }
        return false;
    }

    void expectBlank(FenState next) {
        state_ = FenState::Blank;
        afterBlank_ = next;
    }

    bool boardChar(char ch) {
        if (ch >= '1' && ch <= '8') {
            // May run past the h file, as a 4 after five files gives 9; the test after the
            // branches rejects that.
            file_ += ch - '0';
        } else {
            const bool white = ch >= 'A' && ch <= 'Z';
            const int type = pieceTypeOf(white ? char(ch - 'A' + 'a') : ch);
            if (type == NO_PIECE || file_ >= 8) return false;
            const int colour = white ? WHITE : BLACK;
            // Counts before comparing, so a ninth pawn or a second king of one colour is refused.
            // A colour with no king at all passes.
            if (++fields_.count[colour][type] > pieceLimit[type]) return false;
            const int square = squareOf(file_, rank_);
            fields_.colour[square] = uint8_t(colour);
            fields_.type[square] = uint8_t(type);
            ++file_;
        }
        if (file_ > 8) return false;
        // A rank ends when its eight files are filled, not at the slash: "ppp5" reaches 3 + 5 = 8.
        // After rank 1 a blank is due instead of a slash.
        if (file_ == 8) {
            if (rank_ > 0)
                state_ = FenState::Slash;
            else
                expectBlank(FenState::Side);
        }
        return true;
    }

    // Standard letters only set bits, so their order and repeats do not matter, and "-" changes
    // nothing.
    bool castlingChar(char ch) {
        if (chess960_) return chess960CastlingChar(ch);
        switch (ch) {
        case 'K':
            fields_.castle |= WhiteKingSide;
            return true;
        case 'Q':
            fields_.castle |= WhiteQueenSide;
            return true;
        case 'k':
            fields_.castle |= BlackKingSide;
            return true;
        case 'q':
            fields_.castle |= BlackQueenSide;
            return true;
        case '-':
            return true;
        case ' ':
            state_ = FenState::EnPassant;
            return true;
        default:
            return false;
        }
    }

    // Chess960 letters are only collected here: what they mean depends on the king's square.
    bool chess960CastlingChar(char ch) {
        if (ch == ' ') {
            state_ = FenState::EnPassant;
            return true;
        }
        // strchr also finds the terminating zero of its string, so a zero character has to be
        // excluded separately.
        const bool letter = std::strchr("KQkqABCDEFGHabcdefgh-", ch) != nullptr && ch != '\0';
        // Keeps the last byte of castlingText unwritten, so the letters never fill the buffer.
        if (!letter || size_t(fields_.castlingLength) + 1 >= sizeof fields_.castlingText)
            return false;
        fields_.castlingText[fields_.castlingLength++] = ch;
        return true;
    }

    // The field is "-", or a file letter optionally followed by a rank digit (the rank is not
    // looked at). A "-" anywhere in the field means no en-passant file.
    bool enPassantChar(char ch) {
        // epLength_ makes the position count: the letter must come first and the digit second. For
        // "e3" the letter is kept, the 3 is accepted, and the blank stores epFile 5.
        if (ch == '-') {
            epDash_ = true;
        } else if (ch >= 'a' && ch <= 'h' && epLength_ == 0) {
            epLetter_ = ch;
        } else if (ch >= '1' && ch <= '8' && epLength_ == 1 && epLetter_) {
            // accepted and not used
        } else if (ch == ' ') {
            if (!epDash_ && epLetter_) fields_.epFile = uint8_t(epLetter_ - 'a' + 1);
            state_ = FenState::HalfMove;
            return true;
        } else {
            return false;
        }
        ++epLength_;
        return true;
    }

    bool halfMoveChar(char ch) {
        if (ch >= '0' && ch <= '9') {
            if (++digits_ > MAX_COUNTER_DIGITS) return false;
            // The product is formed as an int and then cut to 8 bits, so it cannot overflow: "300"
            // goes 3, 30, 300 and is kept as 44.
            halfMoves_ = uint8_t(halfMoves_ * 10 + (ch - '0')); // the clock modulo 256
            return true;
        }
        if (ch == ' ') {
            fields_.halfMoves = halfMoves_;
            state_ = FenState::FullMove;
            // The full-move number shares this counter and gets its own allowance of digits.
            digits_ = 0;
            return true;
        }
        state_ = FenState::Ignore; // the FEN ends here; the clock stays 0
        return true;
    }

    // Held by reference, so the fields must outlive the scanner.
    FenFields& fields_;
    bool chess960_;
    FenState state_ = FenState::Board;
    FenState afterBlank_ = FenState::Side;
    int rank_ = 7;
    int file_ = 0;
    bool epDash_ = false;
    char epLetter_ = 0;
    int epLength_ = 0;
    int digits_ = 0;
    uint8_t halfMoves_ = 0;
};

} // namespace

// The back-rank file of the colour's outermost rook between the king and the board's edge on
// one side, or -1.
int outermostRook(const FenFields& fields, int colour, int kingFile, bool kingSide) {
    const int backRank = colour == WHITE ? 0 : 7;
    // Walks from the edge towards the king, so the first rook met is the outermost. kingFile must
    // be a real file: with -1 the queen-side walk would never meet it and would run off the rank.
    const int step = kingSide ? -1 : 1;
    for (int file = kingSide ? 7 : 0; file != kingFile; file += step) {
        const int s = squareOf(file, backRank);
        if (fields.type[s] == ROOK && fields.colour[s] == colour) return file;
    }
    return -1;
}

// The back-rank file of the colour's king, or -1 when it has none there.
int backRankKing(const FenFields& fields, int colour) {
    const int backRank = colour == WHITE ? 0 : 7;
    for (int file = 0; file < 8; ++file) {
        const int s = squareOf(file, backRank);
        // The scanner allows one king per colour, so the first match is the only one.
        if (fields.type[s] == KING && fields.colour[s] == colour) return file;
    }
    return -1;
}

// Reads the collected Chess960 castling letters into rights and rules. A right whose king or
// rook is missing, or two rooks named for one right, reject the text.
bool resolveChess960Castling(FenFields& fields) {
    // Indexed by colour, Black first. The rook files start at the corners, which stay in place for
    // lanes whose right is not named.
    int kingFile[2] = {backRankKing(fields, BLACK), backRankKing(fields, WHITE)};
    int rookFile[4] = {7, 0, 7, 0};
    bool fileLetters = false;
    bool sideLetters = false;
    // Bits as laneRight gives them: lanes 0 and 1 are White's (mask 3), lanes 2 and 3 Black's
    // (mask 12).
    uint8_t rights = 0;
    for (int i = 0; i < fields.castlingLength; ++i) {
        const char ch = fields.castlingText[i];
        if (ch == '-') continue;
        const int colour = (ch >= 'A' && ch <= 'Z') ? WHITE : BLACK;
        const char lower = colour == WHITE ? char(ch - 'A' + 'a') : ch;
        const int king = kingFile[colour];
        if (king < 0) return false;
        int file;
        bool kingSide;
        if (lower == 'k' || lower == 'q') {
            sideLetters = true;
            kingSide = lower == 'k';
            // K and Q name no file, so the rook has to be searched for, and the result becomes a
            // file as if it had been given by letter.
            file = outermostRook(fields, colour, king, kingSide);
            if (file < 0) return false;
        } else {
            fileLetters = true;
            file = lower - 'a';
            const int s = squareOf(file, colour == WHITE ? 0 : 7);
            if (file == king || fields.type[s] != ROOK || fields.colour[s] != colour) return false;
            // A file letter names no side; it follows from the king. With the king on e (4), G (6)
            // is king side and B (1) queen side.
            kingSide = file > king;
        }
        const int lane = laneOf(colour, kingSide);
        // Naming the same rook twice is harmless, as in "KH" with the rook on h1. With a king on
        // e1 and rooks on f1 and h1, "KF" names files 7 and 5 for one lane and is rejected.
        if ((rights & laneRight(lane)) && rookFile[lane] != file) return false;
        rights |= laneRight(lane);
        rookFile[lane] = file;
    }
    // A colour without rights keeps the standard squares; its lanes are never used.
    for (int colour = BLACK; colour <= WHITE; ++colour)
        if (!(rights & (colour == WHITE ? 3 : 12)) || kingFile[colour] < 0) kingFile[colour] = 4;
    // Only a field made of file letters alone is Shredder. A mixed field, side letters alone or a
    // bare "-" are written back as X-FEN.
    const CastlingNotation notation =
        fileLetters && !sideLetters ? CastlingNotation::Shredder : CastlingNotation::XFen;
    // In Chess960 mode the scanner leaves the rights alone, so they are first set here, together
    // with the rules they belong to.
    fields.castle = rights;
    fields.castling = makeCastlingRules(kingFile, rookFile, true, notation);
    return true;
}

// On false the fields may be half filled and are to be thrown away. Castling letters are resolved
// after the scan, because they need the finished placement of kings and rooks. In standard mode
// fields.castling stays as the caller supplied it.
bool readFen(const char* text, FenFields& fields, bool chess960) {
    if (text == nullptr || !FenScanner(fields, chess960).scan(text)) return false;
    return !chess960 || resolveChess960Castling(fields);
}

// Needs a board emptied by clear, since putPiece adds to material, phase and counts. The hash key
// is not set here; it depends on the side, rights and en-passant file stored below, so compute it
// after this call.
void placeFenPosition(BoardState& board, const FenFields& fields) {
    for (int s = 0; s < 64; ++s)
        if (fields.type[s]) board.putPiece(s, fields.colour[s], fields.type[s]);
    board.sideToMove = fields.side;
    board.castleRights = fields.castle;
    board.castling = fields.castling;
    board.epFile = fields.epFile;
    board.fiftyCounter = fields.halfMoves;
    // Must follow the placement loop, which builds up the phase.
    board.gameStage = stageOfPhase(board.phase);
}

char fenPieceLetter(const BoardState& board, int square) {
    const int type = board.pieceAt[square];
    if (type == NO_PIECE) return '.';
    // The letters stand in the order of the piece types, from PAWN at 1 to KING at 6; the blank
    // fills index 0, already handled above.
    const char letter = " pnbrqk"[type];
    const bool white = (board.bbColorPiece[WHITE] & (Bitboard(1) << square)) != 0;
    return white ? char(letter - 'a' + 'A') : letter;
}

namespace {

// The file of the rook a Chess960 right castles with, as X-FEN writes it: K or Q while that
// rook is still the outermost of its side, its file letter otherwise.
char xFenLetter(const BoardState& board, int lane) {
    const CastlingLane& squares = board.castling.lanes[lane];
    const int colour = laneColour(lane);
    const bool kingSide = laneKingSide(lane);
    const int backRank = colour == WHITE ? 0 : 7;
    const int kingFile = fileOf(squares.kingFrom);
    // The file letter is the default; the scan replaces it only if the right's own rook is the
    // first one met from the edge.
    char letter = char('a' + fileOf(squares.rookFrom));
    for (int file = kingSide ? 7 : 0; file != kingFile; file += kingSide ? -1 : 1) {
        const int s = squareOf(file, backRank);
        if (board.pieceAt[s] == ROOK && (board.bbColorPiece[colour] & bitMask[s])) {
            // With the king on e1, rooks on f1 and h1 and the right belonging to f1, the scan
            // meets h1 first and the result is F. Without the h1 rook it is K.
            if (s == squares.rookFrom) letter = kingSide ? 'k' : 'q';
            break;
        }
    }
    return colour == WHITE ? char(letter - 'a' + 'A') : letter;
}

// Appends at n and returns the new end. It does no bounds check of its own and relies on the room
// in writeFen's buffer. Lane order gives the usual KQkq sequence.
size_t writeCastlingField(const BoardState& board, char* text, size_t n) {
    constexpr char sideLetters[4] = {'K', 'Q', 'k', 'q'};
    const size_t start = n;
    for (int lane = 0; lane < 4; ++lane) {
        if (!(board.castleRights & laneRight(lane))) continue;
        switch (board.castling.notation) {
        case CastlingNotation::Standard:
            text[n++] = sideLetters[lane];
            break;
        case CastlingNotation::XFen:
            text[n++] = xFenLetter(board, lane);
            break;
        case CastlingNotation::Shredder: {
            const char file = char('a' + fileOf(board.castling.lanes[lane].rookFrom));
            text[n++] = laneColour(lane) == WHITE ? char(file - 'a' + 'A') : file;
            break;
        }
        }
    }
    // Nothing was appended, so no right is left; the field may not be empty.
    if (n == start) text[n++] = '-';
    return n;
}

} // namespace

// The full-move number comes from the caller, because the board does not hold one.
void writeFen(const BoardState& board, int fullMove, char* out, size_t size) {
    // The longest text is 64 letters, 7 slashes, 3 for the side with its blanks, 4 for castling, a
    // blank, 2 for en passant and the final zero: 82 bytes.
    char text[128];
    size_t n = 0;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char letter = fenPieceLetter(board, squareOf(file, rank));
            if (letter == '.') {
                ++empty;
                continue;
            }
            // A run of empty squares is written when a piece or the end of the rank closes it: a
            // rook on a8 and a king on d8 give "r2k4".
            if (empty) text[n++] = char('0' + empty);
            empty = 0;
            text[n++] = letter;
        }
        if (empty) text[n++] = char('0' + empty);
        if (rank) text[n++] = '/';
    }
    text[n++] = ' ';
    text[n++] = board.sideToMove == WHITE ? 'w' : 'b';
    text[n++] = ' ';
    n = writeCastlingField(board, text, n);
    text[n++] = ' ';
    if (board.epFile) {
        // The square the double-pushed pawn passed over, behind it from the mover's side.
        text[n++] = char('a' + board.epFile - 1);
        // With White to move, Black made the double push, so the square passed over is on rank 6:
        // epFile 5 gives "e6". With Black to move it is on rank 3.
        text[n++] = board.sideToMove == WHITE ? '6' : '3';
    } else {
        text[n++] = '-';
    }
    text[n] = '\0';
    // snprintf cuts the text to fit `size` and still ends it with a zero, provided size is not 0.
    std::snprintf(out, size, "%s %d %d", text, int(board.fiftyCounter), fullMove);
}
