// Reading a position from FEN text. The whole text is scanned and validated first, without
// touching the board, so that a rejected text leaves the engine's position as it was; only
// then is the board rebuilt from scratch.
#include <cstring>

#include "board/fen.h"

namespace {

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

constexpr int MAX_COUNTER_DIGITS = 30;
constexpr int pieceLimit[7] = {0, 8, 9, 9, 9, 9, 1};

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

class FenScanner {
  public:
    explicit FenScanner(FenFields& fields) : fields_(fields) {}

    bool scan(const char* text) {
        for (const char* p = text; *p; ++p)
            if (!accept(*p)) return false;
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
            file_ += ch - '0';
        } else {
            const bool white = ch >= 'A' && ch <= 'Z';
            const int type = pieceTypeOf(white ? char(ch - 'A' + 'a') : ch);
            if (type == NO_PIECE || file_ >= 8) return false;
            const int colour = white ? WHITE : BLACK;
            if (++fields_.count[colour][type] > pieceLimit[type]) return false;
            const int square = squareOf(file_, rank_);
            fields_.colour[square] = uint8_t(colour);
            fields_.type[square] = uint8_t(type);
            ++file_;
        }
        if (file_ > 8) return false;
        if (file_ == 8) {
            if (rank_ > 0)
                state_ = FenState::Slash;
            else
                expectBlank(FenState::Side);
        }
        return true;
    }

    bool castlingChar(char ch) {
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

    // The field is "-", or a file letter optionally followed by a rank digit (the rank is not
    // looked at). A "-" anywhere in the field means no en-passant file.
    bool enPassantChar(char ch) {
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
            halfMoves_ = uint8_t(halfMoves_ * 10 + (ch - '0')); // the clock modulo 256
            return true;
        }
        if (ch == ' ') {
            fields_.halfMoves = halfMoves_;
            state_ = FenState::FullMove;
            digits_ = 0;
            return true;
        }
        state_ = FenState::Ignore; // the FEN ends here; the clock stays 0
        return true;
    }

    FenFields& fields_;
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

bool readFen(const char* text, FenFields& fields) {
    return text != nullptr && FenScanner(fields).scan(text);
}

void placeFenPosition(BoardState& board, const FenFields& fields) {
    for (int s = 0; s < 64; ++s)
        if (fields.type[s]) board.putPiece(s, fields.colour[s], fields.type[s]);
    board.sideToMove = fields.side;
    board.castleRights = fields.castle;
    board.epFile = fields.epFile;
    board.fiftyCounter = fields.halfMoves;
    board.gameStage = stageOfPhase(board.phase);
}
