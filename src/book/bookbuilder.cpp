#include "book/bookbuilder.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "board/makemove.h"
#include "board/movetext.h"
#include "movegen/movegen.h"

namespace {

// Finds a line by its parent line and last move text without scanning the table: an open-
// addressing hash of line indices (the lines themselves hold the keys).
class LineIndex {
  public:
    explicit LineIndex(const OpeningLineTable& lines) : lines_(lines) {
        grow(1024);
        for (uint32_t i = 0; i < lines.size(); ++i) add(i);
    }

    uint32_t find(uint32_t parent, const char (&move)[SAN_TEXT_MAX + 1]) const {
        for (size_t slot = hash(parent, move) & mask_;; slot = (slot + 1) & mask_) {
            const uint32_t line = slots_[slot];
            if (line == NO_LINE) return NO_LINE;
            if (lines_[line].parent == parent &&
                std::memcmp(lines_[line].move, move, sizeof move) == 0)
                return line;
        }
    }

    void add(uint32_t line) {
        if (2 * (count_ + 1) > slots_.size()) grow(2 * slots_.size());
        place(line);
        ++count_;
    }

  private:
    static size_t hash(uint32_t parent, const char (&move)[SAN_TEXT_MAX + 1]) {
        uint64_t a, b;
        std::memcpy(&a, move, 8);
        std::memcpy(&b, move + 8, 8);
        uint64_t h = (a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full) ^
                     (uint64_t(parent) * 0x165667B19E3779F9ull);
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        return size_t(h ^ (h >> 29));
    }

    void place(uint32_t line) {
        size_t slot = hash(lines_[line].parent, lines_[line].move) & mask_;
        while (slots_[slot] != NO_LINE) slot = (slot + 1) & mask_;
        slots_[slot] = line;
    }

    void grow(size_t size) {
        slots_.assign(size, NO_LINE);
        mask_ = size - 1;
        for (uint32_t i = 0; i < count_; ++i) place(i);
    }

    const OpeningLineTable& lines_;
    std::vector<uint32_t> slots_;
    size_t mask_ = 0;
    uint32_t count_ = 0;
};

enum GameResult { ResultNone, ResultWhiteWin, ResultBlackWin, ResultDraw };

GameResult resultFromText(const std::string& text) {
    if (text == "1-0") return ResultWhiteWin;
    if (text == "0-1") return ResultBlackWin;
    if (text == "1/2-1/2") return ResultDraw;
    return ResultNone;
}

bool isResultToken(const char* token, size_t length) {
    const std::string text(token, length);
    return text == "1-0" || text == "0-1" || text == "1/2-1/2" || text == "*";
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
// Characters that end a movetext token without a blank before them.
bool endsToken(char c) {
    return isBlank(c) || std::strchr("{}()[];", c) != nullptr;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads a PGN collection line by line and counts the beginnings of its games. The reader
// keeps its place across lines: comments and variations may run over several lines.
// A Variant tag that still names standard chess (some programs write one for every game).
bool isStandardChess(const std::string& variant) {
    std::string lower;
    for (char ch : variant) lower += char(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return lower.empty() || lower == "standard" || lower == "chess" || lower == "normal";
}

class PgnReader {
  public:
    PgnReader(int plies, OpeningLineTable& lines, BookBuildReport& report)
        : plies_(plies), lines_(lines), index_(lines), report_(report) {}

    void readLine(const char* text, size_t length) {
        report_.bytesRead += length + 1;
        if (length > 0 && text[length - 1] == '\r') --length;
        // After a recorded game the rest of it is of no use: the next game starts with the
        // first line that opens a tag pair.
        if (skippingGame_) {
            if (length == 0 || text[0] != '[') return;
            skippingGame_ = false;
            commentDepth_ = variationDepth_ = 0;
        }
        if (length == 0) return;
        if (text[0] == '%') return; // an escaped line, for other programs
        size_t i = 0;
        while (i < length && !skippingGame_) i = readFrom(text, length, i);
    }

    void endOfFile() {
        if (inMovetext_) endGame();
        report_.lines = lines_.size();
        if (report_.onProgress) report_.onProgress(report_);
    }

  private:
    // Reads one element of the line starting at i; returns where reading goes on.
    size_t readFrom(const char* text, size_t length, size_t i) {
        const char c = text[i];
        if (commentDepth_ > 0) {
            if (c == '{') ++commentDepth_;
            if (c == '}') --commentDepth_;
            return i + 1;
        }
        if (c == '{') {
            ++commentDepth_;
            return i + 1;
        }
        if (c == ';') return length; // a comment to the end of the line
        if (variationDepth_ > 0) {
            if (c == '(') ++variationDepth_;
            if (c == ')') --variationDepth_;
            return i + 1;
        }
        if (c == '(') {
            ++variationDepth_;
            return i + 1;
        }
        if (c == '[') return readTagPair(text, length, i);
        if (!inMovetext_) {
            if (c < '1' || c > '9') return i + 1;
            inMovetext_ = true;
        }
        if (endsToken(c)) return i + 1;
        size_t end = i;
        while (end < length && !endsToken(text[end])) ++end;
        readToken(text + i, end - i);
        return end;
    }

    // [Name "Value"]: only the result and a set-up position matter to the book.
    size_t readTagPair(const char* text, size_t length, size_t i) {
        if (inMovetext_) endGame(); // a game without a result token ended here
        size_t p = i + 1;
        std::string name, value;
        while (p < length && !isBlank(text[p]) && text[p] != ']') name += text[p++];
        while (p < length && text[p] != '"' && text[p] != ']') ++p;
        if (p < length && text[p] == '"') {
            for (++p; p < length && text[p] != '"'; ++p) {
                if (text[p] == '\\' && p + 1 < length) ++p;
                value += text[p];
            }
        }
        while (p < length && text[p] != ']') ++p;
        if (name == "Result") result_ = resultFromText(value);
        if (name == "FEN") setUpGame_ = true;
        // Chess960 and the like: their moves mean nothing in the standard array.
        if (name == "Variant" && !isStandardChess(value)) otherVariant_ = true;
        return p < length ? p + 1 : length;
    }

    void readToken(const char* token, size_t length) {
        if (isResultToken(token, length)) {
            endGame();
            return;
        }
        // A move number, "12." or "12...", possibly with the move right after it ("1.e4").
        size_t digits = 0;
        while (digits < length && isDigit(token[digits])) ++digits;
        if (digits > 0 && (digits == length || token[digits] == '.')) {
            while (digits < length && token[digits] == '.') ++digits;
            if (digits < length) readToken(token + digits, length - digits);
            return;
        }
        if (token[0] == '$') return; // a numeric annotation glyph
        // "!", "?" and their pairs judge the move; they are not part of it.
        while (length > 0 && (token[length - 1] == '!' || token[length - 1] == '?')) --length;
        if (length > 0) readMove(token, length);
    }

    void readMove(const char* token, size_t length) {
        if (halfMoves_ < plies_) {
            char(&move)[SAN_TEXT_MAX + 1] = moves_[halfMoves_];
            std::memset(move, 0, sizeof move);
            std::memcpy(move, token, length < SAN_TEXT_MAX ? length : SAN_TEXT_MAX);
        }
        if (++halfMoves_ == plies_) recordGame();
    }

    void recordGame() {
        if (otherVariant_) {
            ++report_.gamesOfOtherVariants;
        } else if (setUpGame_) {
            // Its moves start from another position than the one the book is built from.
            ++report_.gamesSkipped;
        } else {
            uint32_t parent = NO_LINE;
            for (int k = 0; k < plies_; ++k) parent = countLine(parent, moves_[k]);
            ++report_.gamesRecorded;
        }
        endGame();
        skippingGame_ = true;
    }

    // The line `parent` followed by `move`, appended when it is new, counts one more game.
    uint32_t countLine(uint32_t parent, const char (&move)[SAN_TEXT_MAX + 1]) {
        uint32_t line = index_.find(parent, move);
        if (line == NO_LINE) {
            line = uint32_t(lines_.size());
            OpeningLine fresh;
            fresh.parent = parent;
            std::memcpy(fresh.move, move, sizeof move);
            fresh.moveCount = parent == NO_LINE ? 1 : lines_[parent].moveCount + 1;
            lines_.push_back(fresh);
            index_.add(line);
        }
        OpeningLine& counted = lines_[line];
        ++counted.games;
        if (result_ == ResultWhiteWin) ++counted.whiteWins;
        if (result_ == ResultBlackWin) ++counted.blackWins;
        if (result_ == ResultDraw) ++counted.draws;
        return line;
    }

    void endGame() {
        ++report_.gamesRead;
        if (report_.onProgress && report_.gamesRead % 4096 == 0) {
            report_.lines = lines_.size();
            report_.onProgress(report_);
        }
        halfMoves_ = 0;
        result_ = ResultNone;
        setUpGame_ = false;
        otherVariant_ = false;
        inMovetext_ = false;
    }

    const int plies_;
    OpeningLineTable& lines_;
    LineIndex index_;
    BookBuildReport& report_;

    // The game being read.
    char moves_[OPENING_LINE_MAX_MOVES][SAN_TEXT_MAX + 1] = {};
    int halfMoves_ = 0;
    GameResult result_ = ResultNone;
    bool setUpGame_ = false;
    bool otherVariant_ = false;

    // Where the reader stands.
    bool inMovetext_ = false;
    bool skippingGame_ = false;
    uint32_t commentDepth_ = 0;
    uint32_t variationDepth_ = 0;
};

// Hands the file to `readLine` one line at a time, without its line end.
template <typename LineReader>
void forEachLine(std::FILE* file, LineReader&& readLine) {
    std::vector<char> buffer(1 << 20);
    std::string pending; // the start of a line that runs past the buffer
    size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0) {
        const char* p = buffer.data();
        const char* end = p + got;
        while (p < end) {
            const char* newline = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
            if (!newline) {
                pending.append(p, end);
                break;
            }
            if (pending.empty()) {
                readLine(p, size_t(newline - p));
            } else {
                pending.append(p, newline);
                readLine(pending.data(), pending.size());
                pending.clear();
            }
            p = newline + 1;
        }
    }
    if (!pending.empty()) readLine(pending.data(), pending.size());
}

// The book move each line adds: its last move, in the position its parent line reaches.
struct BookLineMove {
    uint64_t key = 0;
    Move move = NO_MOVE; // none: the line holds a move that cannot be played where it stands
};

// Replays the tree of lines from the engine's current position, depth first, so that every
// line costs one move read and made, not a replay from the start. A line with fewer games
// than the minimum is left out with everything that grows from it (those count fewer still);
// so is a line whose move cannot be read or played.
class LineReplay {
  public:
    LineReplay(BoardState& board, const OpeningLineTable& lines, uint32_t minGames,
               std::vector<BookLineMove>& result)
        : board_(board), lines_(lines), minGames_(minGames), result_(result),
          firstChild_(lines.size() + 2, 0), children_(lines.size()) {
        // Children of every line, in table order; the start position is the last node.
        const uint32_t root = uint32_t(lines.size());
        for (const OpeningLine& line : lines) ++firstChild_[parentNode(line) + 1];
        for (uint32_t node = 0; node <= root; ++node) firstChild_[node + 1] += firstChild_[node];
        std::vector<uint32_t> next(firstChild_.begin(), firstChild_.end() - 1);
        for (uint32_t i = 0; i < lines.size(); ++i) children_[next[parentNode(lines[i])]++] = i;
    }

    void run() { replayChildren(uint32_t(lines_.size())); }

  private:
    uint32_t parentNode(const OpeningLine& line) const {
        return line.parent == NO_LINE ? uint32_t(lines_.size()) : line.parent;
    }

    void replayChildren(uint32_t node) {
        for (uint32_t c = firstChild_[node]; c < firstChild_[node + 1]; ++c) {
            const uint32_t child = children_[c];
            if (lines_[child].games < minGames_) continue;
            // The list is written anew for every line: the lines below overwrite it.
            const uint32_t count = uint32_t(generateMoves(board_, moves_));
            Move read = NO_MOVE;
            if (!findSanMove(board_, moves_, count, lines_[child].move, read)) continue;
            const Move move = findLegalMove(board_, moves_, count, moveFrom(read), moveTo(read),
                                            movePromotion(read));
            if (move == NO_MOVE) continue;
            result_[child] = BookLineMove{board_.hashKey, move};
            makeMove(board_, move);
            replayChildren(child);
            unmakeMove(board_, move);
        }
    }

    BoardState& board_;
    MoveEntry moves_[MAX_MOVES] = {};
    const OpeningLineTable& lines_;
    const uint32_t minGames_;
    std::vector<BookLineMove>& result_;
    std::vector<uint32_t> firstChild_; // children of node n: children_[firstChild_[n] ..
    std::vector<uint32_t> children_;   //                                 firstChild_[n + 1])
};

} // namespace

std::vector<std::string> lineMoves(const OpeningLineTable& lines, uint32_t index) {
    std::vector<std::string> moves;
    for (uint32_t line = index; line != NO_LINE; line = lines[line].parent)
        moves.insert(moves.begin(), lines[line].move);
    return moves;
}

bool collectOpeningLines(const std::string& pgnFile, int plies, OpeningLineTable& lines,
                         BookBuildReport* report) {
    if (plies < 1 || plies > OPENING_LINE_MAX_MOVES) return false;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(pgnFile.c_str(), "rb"));
    if (!file) return false;
    BookBuildReport ownReport;
    BookBuildReport& counts = report ? *report : ownReport;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        counts.fileBytes = size > 0 ? uint64_t(size) : 0;
        std::fseek(file.get(), 0, SEEK_SET);
    }
    PgnReader reader(plies, lines, counts);
    forEachLine(file.get(),
                [&](const char* text, size_t length) { reader.readLine(text, length); });
    reader.endOfFile();
    // A read error (a folder opens but cannot be read) would make an empty or partial book of
    // a collection that holds more.
    return !std::ferror(file.get());
}

bool buildBookFromLines(BoardState& board, const OpeningLineTable& lines, int minGames,
                        OpeningBook& book, const std::string& bookFile, BookBuildReport& counts) {
    // Each line adds one book move, its last move played from the position its parent line
    // reaches, with the line's counts: the moves before it were added by its parent lines,
    // which come earlier in the table and count at least as many games.
    const uint32_t leastGames = minGames < 1 ? 1 : uint32_t(minGames);
    std::vector<BookLineMove> bookMoves(lines.size());
    board.ensureUndoRoom(OPENING_LINE_MAX_MOVES + 1);
    LineReplay(board, lines, leastGames, bookMoves).run();

    std::vector<BookRecord> records;
    for (uint32_t i = 0; i < lines.size(); ++i) {
        const OpeningLine& line = lines[i];
        if (line.games < leastGames) continue;
        ++counts.linesKept;
        if (bookMoves[i].move == NO_MOVE) {
            ++counts.linesUnreadable;
            continue;
        }
        const uint8_t whitePercent = uint8_t(uint64_t(line.whiteWins) * 100 / line.games);
        const uint8_t blackPercent = uint8_t(uint64_t(line.blackWins) * 100 / line.games);
        records.push_back(BookRecord{bookMoves[i].key, BookEntry{bookMoves[i].move, line.games,
                                                                 whitePercent, blackPercent}});
    }
    book.insertAll(records);

    const bool saved = book.save(bookFile);
    counts.positions = book.positions().size();
    counts.moves = 0;
    for (const BookPosition& position : book.positions()) counts.moves += position.moveCount;
    return saved;
}
