#include "book/polyglotbook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "book/polyglotrandom.h"

namespace {

// Entries read from the file at a time.
constexpr size_t READ_ENTRIES = 4096;

uint64_t readBigEndian(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
    return value;
}

// Whether a move field can come from a polyglot book: distinct squares a queen or a knight
// could join (the king's castling move to its rook is a rank move), no unused bit, and a
// promotion only from the seventh rank to the eighth (or the second to the first) onto the
// same or a neighbouring file. A foreign file shows itself here within its first entries.
bool couldBePolyglotMove(uint64_t move) {
    if (move & 0x8000) return false;
    const int to = int(move & 63), from = int(move >> 6 & 63), promotion = int(move >> 12 & 7);
    if (from == to || promotion > 4) return false;
    const int files = std::abs(fileOf(from) - fileOf(to));
    const int ranks = std::abs(rankOf(from) - rankOf(to));
    const bool line = files == 0 || ranks == 0 || files == ranks;
    const bool knight = files * ranks == 2;
    if (!line && !knight) return false;
    if (promotion == 0) return true;
    return files <= 1 &&
           ((rankOf(from) == 6 && rankOf(to) == 7) || (rankOf(from) == 1 && rankOf(to) == 0));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The polyglot promotion codes 1-4 in Tarvok's piece types.
constexpr int PROMOTION_PIECE[5] = {NO_PIECE, KNIGHT, BISHOP, ROOK, QUEEN};

} // namespace

uint64_t polyglotKey(const BoardState& board) {
    uint64_t key = 0;
    for (int colour : {BLACK, WHITE})
        for (int type = PAWN; type <= KING; ++type)
            for (Bitboard pieces = board.bbPiece[colour][type]; pieces;) {
                // The kinds alternate black, white for pawn, knight, ... king.
                const int kind = 2 * (type - PAWN) + (colour == WHITE ? 1 : 0);
                key ^= POLYGLOT_RANDOM[POLYGLOT_PIECE_KEYS + 64 * kind + popLowestBit(pieces)];
            }
    // Tarvok's castling bits are in the format's order: white short, white long, black ...
    for (int right = 0; right < 4; ++right)
        if (board.castleRights & (1 << right)) key ^= POLYGLOT_RANDOM[POLYGLOT_CASTLE_KEYS + right];
    if (board.epFile) {
        const int file = board.epFile - 1;
        const int side = board.sideToMove;
        // The pawn that advanced two squares stands on the fifth rank seen from the side to
        // move, and a pawn that could take it stands beside it.
        const int rank = side == WHITE ? 4 : 3;
        Bitboard beside = 0;
        if (file > 0) beside |= Bitboard(1) << squareOf(file - 1, rank);
        if (file < 7) beside |= Bitboard(1) << squareOf(file + 1, rank);
        if (board.bbPiece[side][PAWN] & beside)
            key ^= POLYGLOT_RANDOM[POLYGLOT_EN_PASSANT_KEYS + file];
    }
    if (board.sideToMove == WHITE) key ^= POLYGLOT_RANDOM[POLYGLOT_WHITE_TO_MOVE_KEY];
    return key;
}

PolyglotMove decodePolyglotMove(uint16_t move, const BoardState& board) {
    PolyglotMove decoded{move >> 6 & 63, move & 63, PROMOTION_PIECE[std::min(move >> 12 & 7, 4)]};
    // A king on its home square "taking" a piece in a corner of its rank is castling: no
    // king move covers three or four squares otherwise.
    const int home = board.sideToMove == WHITE ? E1 : E8;
    if (decoded.from == home && board.pieceAt[home] == KING && rankOf(decoded.to) == rankOf(home)) {
        if (fileOf(decoded.to) == 7) decoded.to = home + 2;
        if (fileOf(decoded.to) == 0) decoded.to = home - 2;
    }
    return decoded;
}

size_t chooseByWeight(const uint32_t* weights, size_t count, uint64_t draw) {
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) total += weights[i];
    if (total == 0) return count;
    // 64 random bits modulo a sum below 2^32: the bias is below 2^-32.
    uint64_t pick = draw % total;
    for (size_t i = 0; i < count; ++i) {
        if (pick < weights[i]) return i;
        pick -= weights[i];
    }
    return count; // not reached: the weights add up to total
}

const char* PolyglotBook::load(const std::string& fileName) {
    clear();
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fileName.c_str(), "rb"));
    if (!file) return "cannot be opened";
    uint8_t buffer[READ_ENTRIES * POLYGLOT_ENTRY_BYTES];
    size_t bytes = 0;
    bool sorted = true;
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        bytes += got;
        for (size_t at = 0; at + POLYGLOT_ENTRY_BYTES <= got; at += POLYGLOT_ENTRY_BYTES) {
            const uint8_t* entry = buffer + at;
            const uint64_t move = readBigEndian(entry + 8, 2);
            if (!couldBePolyglotMove(move)) {
                clear();
                return "is neither a Tarvok nor a polyglot book";
            }
            const PolyglotEntry read{readBigEndian(entry, 8), uint16_t(move),
                                     uint16_t(readBigEndian(entry + 10, 2))};
            if (!entries_.empty() && entries_.back().key > read.key) sorted = false;
            if (entries_.empty() || entries_.back().key != read.key) ++positionCount_;
            entries_.push_back(read);
        }
        // Only the last read of a file can end inside an entry: every earlier one fills the
        // buffer, a whole number of entries.
        if (got % POLYGLOT_ENTRY_BYTES != 0) break;
    }
    const bool readError = std::ferror(file.get()) != 0;
    const char* problem = nullptr;
    if (readError)
        problem = "cannot be read";
    else if (bytes == 0)
        problem = "is empty";
    else if (bytes < POLYGLOT_ENTRY_BYTES)
        problem = "is neither a Tarvok nor a polyglot book";
    else if (bytes % POLYGLOT_ENTRY_BYTES != 0)
        problem = "is a truncated polyglot book (not a whole number of 16-byte entries)";
    else if (!sorted)
        // The moves of a position are found by bisection over the keys, which only a sorted
        // file allows: an unsorted one would lose positions without a word.
        problem = "is a polyglot book whose entries are not sorted by key";
    if (problem) {
        clear();
        return problem;
    }
    entries_.shrink_to_fit();
    seed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         uint64_t(std::chrono::system_clock::now().time_since_epoch().count()));
    return nullptr;
}

PolyglotBook::Moves PolyglotBook::find(uint64_t key) const {
    const auto byKey = [](const PolyglotEntry& a, const PolyglotEntry& b) { return a.key < b.key; };
    const auto range =
        std::equal_range(entries_.begin(), entries_.end(), PolyglotEntry{key, 0, 0}, byKey);
    if (range.first == range.second) return {};
    return Moves{&*range.first, size_t(range.second - range.first)};
}

void PolyglotBook::clear() {
    std::vector<PolyglotEntry>().swap(entries_);
    positionCount_ = 0;
}
