// Fuzz target: the move readers and writers. The first line is a FEN (the start position when
// it is rejected); every further line is read as coordinate text and, failing that, as SAN.
// A move either reader accepts must be legal; its SAN, written against the legal moves, must
// read back as the same move; its coordinate text must play it. In every position reached,
// every legal move must survive that round trip.
#include <cstring>

#include "board/makemove.h"
#include "board/movetext.h"
#include "fuzzsupport.h"
#include "movegen/movegen.h"

namespace {
constexpr int MOST_LINES = 48;

bool sameMove(Move a, Move b) {
    return moveFrom(a) == moveFrom(b) && moveTo(a) == moveTo(b) &&
           movePromotion(a) == movePromotion(b);
}

int legalMoves(ChessBoard& e, MoveEntry* out) {
    e.generateRootMoves();
    return keepLegalMoves(e.board, e.rootMoves, int(e.rootMoveCount), out);
}

bool isLegal(const MoveEntry* legal, int count, Move move) {
    for (int i = 0; i < count; ++i)
        if (legal[i].move == move) return true;
    return false;
}

// SAN and coordinate text of every legal move read back as that move.
void checkRoundTrips(ChessBoard& e) {
    MoveEntry legal[MAX_MOVES];
    const int count = legalMoves(e, legal);
    const uint64_t key = e.board.hashKey;
    for (int i = 0; i < count; ++i) {
        const Move move = legal[i].move;
        char san[32], text[32], coordinate[8];
        moveToSan(move, san, legal, count);
        moveToText(move, text);
        moveToCoordinate(move, coordinate);
        FUZZ_CHECK(std::strlen(san) < 16 && std::strlen(text) < 16, "move text too long");
        Move read = NO_MOVE;
        FUZZ_CHECK(e.parseSan(san, read), "SAN %s of %s does not read back", san, coordinate);
        FUZZ_CHECK(read == move, "SAN %s of %s reads as another move", san, coordinate);
        FUZZ_CHECK(e.playCoordinateMove(coordinate), "coordinate text %s is refused", coordinate);
        FUZZ_CHECK(e.undoMove() && e.board.hashKey == key, "undo after %s", coordinate);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietEngine& e = quietEngine();
    e.newGame();
    const std::string input = textOf(data, size);
    size_t lineEnd = input.find('\n');
    const std::string fen = input.substr(0, lineEnd);
    e.setupFromFen(fen.c_str());
    checkRoundTrips(e);

    int lines = 0;
    while (lineEnd != std::string::npos && lines++ < MOST_LINES) {
        const size_t start = lineEnd + 1;
        lineEnd = input.find('\n', start);
        const std::string text =
            input.substr(start, lineEnd == std::string::npos ? lineEnd : lineEnd - start);
        const uint64_t key = e.board.hashKey;
        const int32_t played = e.game.gameRecordLength;
        if (e.playCoordinateMove(text.c_str())) {
            FUZZ_CHECK(e.game.gameRecordLength == played + 1, "a coordinate move was not recorded");
            checkRoundTrips(e);
            continue;
        }
        FUZZ_CHECK(e.board.hashKey == key && e.game.gameRecordLength == played,
                   "a refused coordinate move changed the game");
        Move move = NO_MOVE;
        if (!e.parseSan(text.c_str(), move)) {
            FUZZ_CHECK(e.board.hashKey == key, "a refused SAN move changed the position");
            continue;
        }
        MoveEntry legal[MAX_MOVES];
        const int count = legalMoves(e, legal);
        FUZZ_CHECK(isLegal(legal, count, move), "SAN %s read as a move that is not legal",
                   text.c_str());
        char san[32], coordinate[8];
        moveToSan(move, san, legal, count);
        Move again = NO_MOVE;
        FUZZ_CHECK(e.parseSan(san, again) && sameMove(again, move), "SAN %s (read from %s)", san,
                   text.c_str());
        moveToCoordinate(move, coordinate);
        FUZZ_CHECK(e.playCoordinateMove(coordinate), "coordinate text %s is refused", coordinate);
        checkRoundTrips(e);
    }
    const char* why = "";
    FUZZ_CHECK(checkBoard(e.board, &why), "board: %s", why);
    return 0;
}
