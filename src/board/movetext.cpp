// Writing moves in the three notations and reading coordinate text and SAN.
#include "board/movetext.h"

#include <cstring>

#include "board/makemove.h"

namespace {

constexpr const char* pieceLetters = "  NBRQK"; // by piece type; pawns have no letter
constexpr const char* promotionLetters = "0pnbrqk";

char* writeSquare(char* out, int square) {
    *out++ = char('a' + fileOf(square));
    *out++ = char('1' + rankOf(square));
    return out;
}

bool isFileLetter(char ch) {
    return ch >= 'a' && ch <= 'h';
}
bool isRankDigit(char ch) {
    return ch >= '1' && ch <= '8';
}

// Castling as real games write it: O-O or 0-0, O-O-O or 0-0-0, with nothing after it but
// check, mate and annotation signs. Returns 1 king side, 2 queen side, 0 not castling.
int castlingSide(const char* text) {
    const char zero = text[0];
    if (zero != 'O' && zero != '0') return 0;
    int side = 0;
    const char* rest = nullptr;
    if (text[1] == '-' && text[2] == zero) {
        side = 1;
        rest = text + 3;
        if (rest[0] == '-' && rest[1] == zero) {
            side = 2;
            rest += 2;
        }
    }
    if (!side) return 0;
    for (; *rest; ++rest)
        if (!std::strchr("+#!?", *rest)) return 0;
    return side;
}

int pieceOfLetter(char ch) {
    switch (ch) {
    case 'N':
        return KNIGHT;
    case 'B':
        return BISHOP;
    case 'R':
        return ROOK;
    case 'Q':
        return QUEEN;
    case 'K':
        return KING;
    default:
        return NO_PIECE;
    }
}

// The texts that both notations share: no move, and castling by the side the king goes.
bool writeEmptyOrCastle(Move move, char* out) {
    if (move == NO_MOVE) {
        std::strcpy(out, "empty");
        return true;
    }
    if (isCastle(move)) {
        // By the king's destination: a Chess960 king may already stand on it.
        std::strcpy(out, fileOf(moveTo(move)) == 6 ? "O-O" : "O-O-O");
        return true;
    }
    return false;
}

} // namespace

void moveToText(Move move, char* out) {
    if (writeEmptyOrCastle(move, out)) return;
    if (movePiece(move) != PAWN) *out++ = pieceLetters[movePiece(move)];
    out = writeSquare(out, moveFrom(move));
    *out++ = moveCaptured(move) ? 'x' : '-';
    out = writeSquare(out, moveTo(move));
    if (isEnPassant(move)) {
        std::memcpy(out, " e.p", 4);
        out += 4;
    }
    if (movePromotion(move)) {
        *out++ = '=';
        *out++ = pieceLetters[movePromotion(move)];
    }
    *out = '\0';
}

void moveToCoordinate(Move move, char* out) {
    if (move == NO_MOVE) {
        std::strcpy(out, "0000");
        return;
    }
    out = writeSquare(out, moveFrom(move));
    out = writeSquare(out, moveTo(move));
    if (movePromotion(move)) *out++ = promotionLetters[movePromotion(move)];
    *out = '\0';
}

void moveToCoordinate(Move move, const CastlingRules& rules, char* out) {
    if (!rules.chess960 || !isCastle(move)) {
        moveToCoordinate(move, out);
        return;
    }
    out = writeSquare(out, moveFrom(move));
    out = writeSquare(out, castleRook(rules, moveTo(move)).from);
    *out = '\0';
}

void moveToSan(Move move, char* out, const MoveEntry* candidates, int count) {
    if (writeEmptyOrCastle(move, out)) return;
    const int piece = movePiece(move);
    const int from = moveFrom(move);
    const int to = moveTo(move);

    // Another piece of the same kind reaching the same square: name the file where that
    // tells the two apart, the rank where the files are equal, both where neither is enough.
    bool rivals = false;
    bool sameFile = false;
    bool writeFile = false;
    if (piece != PAWN) {
        for (int i = 0; i < count; ++i) {
            const Move other = candidates[i].move;
            if (movePiece(other) != piece || moveTo(other) != to || moveFrom(other) == from)
                continue;
            rivals = true;
            if (fileOf(moveFrom(other)) == fileOf(from)) sameFile = true;
            const bool value = rankOf(moveFrom(other)) == rankOf(from) || writeFile;
            writeFile = sameFile || value ? value : true;
        }
    }

    if (piece != PAWN) *out++ = pieceLetters[piece];
    if (rivals) {
        if (writeFile) *out++ = char('a' + fileOf(from));
        if (sameFile) *out++ = char('1' + rankOf(from));
    }
    if (moveCaptured(move)) {
        if (piece == PAWN) *out++ = char('a' + fileOf(from));
        *out++ = 'x';
    }
    out = writeSquare(out, to);
    if (movePromotion(move)) {
        *out++ = '=';
        *out++ = pieceLetters[movePromotion(move)];
    }
    *out = '\0';
}

bool readCoordinates(const char* text, int& from, int& to, int& promotion) {
    // Four coordinates and an optional lower-case promotion letter.
    const size_t length = std::strlen(text);
    if (length < 4 || length > 5) return false;
    const int fromFile = text[0] - 'a';
    const int fromRank = text[1] - '1';
    const int toFile = text[2] - 'a';
    const int toRank = text[3] - '1';
    if (fromFile < 0 || fromFile > 7 || fromRank < 0 || fromRank > 7 || toFile < 0 || toFile > 7 ||
        toRank < 0 || toRank > 7)
        return false;
    promotion = NO_PIECE;
    if (length == 5) {
        const char* letter = std::strchr("nbrq", text[4]);
        if (!letter || !*letter) return false;
        promotion = KNIGHT + int(letter - "nbrq");
    }
    from = squareOf(fromFile, fromRank);
    to = squareOf(toFile, toRank);
    return true;
}

Move findCoordinateMove(const MoveEntry* moves, uint32_t count, int from, int to, int promotion,
                        const CastlingRules& rules) {
    if (rules.chess960) {
        // The king taking its own rook is castling, and castling is nothing else.
        for (const CastlingLane& lane : rules.lanes)
            if (lane.kingFrom == from && lane.rookFrom == to && !promotion)
                for (uint32_t i = 0; i < count; ++i)
                    if (moves[i].move == lane.move) return lane.move;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Move candidate = moves[i].move;
        if (rules.chess960 && isCastle(candidate)) continue;
        if (moveFrom(candidate) == from && moveTo(candidate) == to &&
            (!promotion || movePromotion(candidate) == promotion))
            return candidate;
    }
    return NO_MOVE;
}

Move findLegalMove(BoardState& board, const MoveEntry* moves, uint32_t count, int from, int to,
                   int promotion) {
    for (uint32_t i = 0; i < count; ++i) {
        const Move move = moves[i].move;
        if (moveFrom(move) != from || moveTo(move) != to || movePromotion(move) != promotion)
            continue;
        const bool legal = makeMove(board, move) == 1;
        unmakeMove(board, move);
        if (legal) return move;
    }
    return NO_MOVE;
}

bool findSanMove(BoardState& board, const MoveEntry* moves, uint32_t count, const char* text,
                 Move& move) {
    int piece = NO_PIECE;
    int to = -1;
    int fromFile = -1;
    int fromRank = -1;
    int promotion = NO_PIECE;

    const int castling = castlingSide(text);
    if (castling) {
        // Castling is the king's move to the g or c file, wherever it starts (Chess960).
        const bool white = board.sideToMove == WHITE;
        piece = KING;
        fromRank = white ? 0 : 7;
        to = squareOf(castling == 1 ? 6 : 2, fromRank);
    } else {
        // The piece letter, or the file of a pawn.
        const char* p = text;
        if (isFileLetter(*p)) {
            piece = PAWN;
        } else {
            piece = pieceOfLetter(*p);
            if (!piece) return false;
            ++p;
        }
        // Disambiguation: a from rank, a from file, or (rarely needed) a whole from square.
        if (isRankDigit(p[0])) {
            fromRank = p[0] - '1';
            ++p;
        } else if (isFileLetter(p[0]) && isRankDigit(p[1]) &&
                   (isFileLetter(p[2]) || (p[2] == 'x' && isFileLetter(p[3])))) {
            fromFile = p[0] - 'a';
            fromRank = p[1] - '1';
            p += 2;
        } else if (isFileLetter(p[0]) && (isFileLetter(p[1]) || p[1] == 'x')) {
            fromFile = p[0] - 'a';
            ++p;
        }
        if (*p == 'x') ++p;
        if (!isFileLetter(p[0]) || !isRankDigit(p[1])) return false;
        to = squareOf(p[0] - 'a', p[1] - '1');
        p += 2;
        if (*p == '=') {
            promotion = pieceOfLetter(p[1]);
            if (promotion == NO_PIECE || promotion == KING) return false;
        }
    }

    // The first legal move that fits. A pawn reaching the last rank must name its piece, and a
    // promotion piece is only taken where the move promotes.
    for (uint32_t i = 0; i < count; ++i) {
        const Move candidate = moves[i].move;
        if (movePiece(candidate) != piece || moveTo(candidate) != to ||
            movePromotion(candidate) != promotion)
            continue;
        if (fromFile >= 0 && fileOf(moveFrom(candidate)) != fromFile) continue;
        if (fromRank >= 0 && rankOf(moveFrom(candidate)) != fromRank) continue;
        if (castling != 0 && !isCastle(candidate)) continue;
        if (!castling && isCastle(candidate) && board.castling.chess960) continue;
        const bool legal = makeMove(board, candidate) != 0;
        unmakeMove(board, candidate);
        if (!legal) continue;
        move = candidate;
        return true;
    }
    return false;
}
