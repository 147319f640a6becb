#include "book/openingbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>
#include <type_traits>
#include <utility>

namespace {

constexpr char BOOK_MAGIC[4] = {'B', 'O', 'O', 'K'};
// Bytes read from a book file at a time: loading never holds more of the file than this.
constexpr size_t READ_CHUNK = 1 << 16;

// The book file is little-endian whatever the machine: integers are taken apart and put
// together byte by byte.
uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t readU64(const uint8_t* p) {
    return uint64_t(readU32(p)) | uint64_t(readU32(p + 4)) << 32;
}

void writeU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void writeU64(std::vector<uint8_t>& out, uint64_t v) {
    writeU32(out, uint32_t(v));
    writeU32(out, uint32_t(v >> 32));
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// A book file read front to back through a small buffer. Its size is taken once, when it is
// opened; every count in the file is checked against that size before anything is allocated
// for it, and a file that yields fewer bytes than its size said is refused as well.
class BookReader {
  public:
    bool open(const std::string& fileName) {
        file_.reset(std::fopen(fileName.c_str(), "rb"));
        if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) return false;
        const long size = std::ftell(file_.get());
        if (size < 0) return false;
        size_ = uint64_t(size);
        buffer_.resize(READ_CHUNK);
        return rewind();
    }
    bool rewind() {
        begin_ = end_ = 0;
        return std::fseek(file_.get(), 0, SEEK_SET) == 0;
    }
    uint64_t size() const { return size_; }
    // The next `bytes` (at most a record header) of the file, or nullptr past its end.
    const uint8_t* take(size_t bytes) {
        if (end_ - begin_ < bytes) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
            end_ += std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_.get());
            if (end_ < bytes) return nullptr;
        }
        const uint8_t* p = buffer_.data() + begin_;
        begin_ += bytes;
        return p;
    }
    // Passes over `bytes` of the file; false when it ends first.
    bool skip(uint64_t bytes) {
        while (end_ - begin_ < bytes) {
            bytes -= end_ - begin_;
            begin_ = 0;
            end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
            if (end_ == 0) return false;
        }
        begin_ += size_t(bytes);
        return true;
    }

  private:
    FileHandle file_;
    uint64_t size_ = 0;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
};

// Walks the header and the position records of a book file, handing every record's key and
// move count to `position(key, moves)` and every move record to `move(key, bytes)` (or passing
// over them when `move` is nullptr), and checks in 64-bit arithmetic that every count fits in
// the bytes that are really there. What follows the last record is not read.
template <typename OnPosition, typename OnMove>
bool walkRecords(BookReader& in, OnPosition&& position, OnMove&& move) {
    const uint64_t size = in.size();
    if (size < BOOK_HEADER_BYTES) return false;
    const uint8_t* header = in.take(BOOK_HEADER_BYTES);
    if (!header || std::memcmp(header, BOOK_MAGIC, 4) != 0) return false;
    // The version field is not looked at: every version so far has this layout.
    const uint64_t count = readU32(header + 8);
    if (count > (size - BOOK_HEADER_BYTES) / BOOK_POSITION_BYTES) return false;
    uint64_t offset = BOOK_HEADER_BYTES;
    for (uint64_t i = 0; i < count; ++i) {
        if (size - offset < BOOK_POSITION_BYTES) return false;
        const uint8_t* record = in.take(BOOK_POSITION_BYTES);
        if (!record) return false;
        const uint64_t key = readU64(record);
        const uint64_t moves = readU32(record + 8);
        offset += BOOK_POSITION_BYTES;
        if (moves > (size - offset) / BOOK_MOVE_BYTES) return false;
        offset += moves * BOOK_MOVE_BYTES;
        position(key, moves);
        if constexpr (std::is_same_v<std::decay_t<OnMove>, std::nullptr_t>) {
            if (!in.skip(moves * BOOK_MOVE_BYTES)) return false;
        } else {
            for (uint64_t m = 0; m < moves; ++m) {
                const uint8_t* bytes = in.take(BOOK_MOVE_BYTES);
                if (!bytes) return false;
                move(key, bytes);
            }
        }
    }
    return true;
}

BookEntry entryFromRecord(const uint8_t* bytes) {
    return BookEntry{readU32(bytes), readU32(bytes + 4), bytes[8], bytes[9]};
}

} // namespace

bool OpeningBook::load(const std::string& fileName) {
    BookReader in;
    if (!in.open(fileName)) return false;
    // First the whole file is checked and its moves counted, so that the table is sized once;
    // then it is read into a book of its own, which replaces an empty table or is merged into
    // a full one only when every record was there.
    uint64_t entries = 0;
    bool ascending = true;
    std::optional<uint64_t> lastKey;
    auto count = [&](uint64_t key, uint64_t moves) {
        if (moves == 0) return; // a record without moves makes no position
        entries += std::min<uint64_t>(moves, BOOK_MOVES_PER_POSITION);
        ascending = ascending && (!lastKey || *lastKey <= key);
        lastKey = key;
    };
    if (!walkRecords(in, count, nullptr) || !in.rewind()) return false;

    OpeningBook loaded;
    auto positionsAsTheyCome = [](uint64_t, uint64_t) {};
    if (ascending) {
        // A saved file: every move goes at the end of the table, which is then the file.
        loaded.moves_.reserve(entries);
        loaded.shares_.reserve(entries);
        bool inOrder = true;
        auto append = [&](uint64_t key, const uint8_t* bytes) {
            inOrder = loaded.appendInOrder(key, entryFromRecord(bytes)) && inOrder;
        };
        // A file that changed between the two passes is refused.
        if (!walkRecords(in, positionsAsTheyCome, append) || !inOrder) return false;
    } else {
        // Positions in no key order are gathered and sorted once. A record's moves after its
        // sixteenth different one could never be kept, so no more than that are gathered.
        std::vector<BookRecord> records;
        records.reserve(entries);
        Move seen[BOOK_MOVES_PER_POSITION];
        size_t seenCount = 0;
        auto startRecord = [&](uint64_t, uint64_t) { seenCount = 0; };
        auto gather = [&](uint64_t key, const uint8_t* bytes) {
            const BookEntry entry = entryFromRecord(bytes);
            if (seenCount == BOOK_MOVES_PER_POSITION ||
                std::find(seen, seen + seenCount, entry.move) != seen + seenCount)
                return;
            seen[seenCount++] = entry.move;
            records.push_back(BookRecord{key, entry});
        };
        if (!walkRecords(in, startRecord, gather)) return false;
        loaded.insertAll(records);
    }
    // Inserting the loaded book's moves in its order leaves the same table as inserting the
    // records it was read from: of a position's moves it kept the first sixteen different
    // ones, and no later one could have been kept.
    if (empty())
        *this = std::move(loaded);
    else
        insertAll(loaded.records());
    return true;
}

void OpeningBook::insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                         uint8_t blackPercent) {
    const BookEntry entry{move, games, whitePercent, blackPercent};
    if (!appendInOrder(key, entry)) insertAll({BookRecord{key, entry}});
}

// The move when it belongs at the end of the table: to the last position, or as a new
// position above every key of a table in key order. False, with nothing done, otherwise.
bool OpeningBook::appendInOrder(uint64_t key, const BookEntry& entry) {
    if (!moves_.empty() && moves_.back().key == key) {
        size_t first = moves_.size();
        while (first > 0 && moves_[first - 1].key == key) --first;
        for (size_t i = first; i < moves_.size(); ++i)
            if (moves_[i].move == entry.move) return true; // the first counts stay
        if (moves_.size() - first < BOOK_MOVES_PER_POSITION) appendMove(key, entry);
        return true;
    }
    if (!keyOrdered_ || (!moves_.empty() && moves_.back().key > key)) return false;
    appendMove(key, entry);
    ++positionCount_;
    return true;
}

void OpeningBook::appendMove(uint64_t key, const BookEntry& entry) {
    BookMoveSlot& slot = moves_.emplace_back();
    slot.key = key;
    slot.move = entry.move;
    slot.games = entry.games;
    BookWinShares& shares = shares_.emplace_back();
    shares.white = entry.whitePercent;
    shares.black = entry.blackPercent;
}

void OpeningBook::insertAll(const std::vector<BookRecord>& records) {
    // Every move, stored or new, numbered in the order it came (the stored ones first, in
    // table order), then sorted by key and number: each position's moves come together in
    // the order they were inserted, led by the one that made the position.
    const size_t stored = moves_.size();
    std::vector<std::pair<uint64_t, size_t>> arrivals;
    arrivals.reserve(stored + records.size());
    for (size_t i = 0; i < stored; ++i) arrivals.emplace_back(moves_[i].key, i);
    for (size_t i = 0; i < records.size(); ++i) arrivals.emplace_back(records[i].key, stored + i);
    std::sort(arrivals.begin(), arrivals.end());

    struct Placed {
        size_t firstArrival; // the number of the move that made the position
        size_t start;        // where its moves are in the table by key
    };
    std::vector<Placed> placed;
    OpeningBook byKey;
    byKey.moves_.reserve(arrivals.size());
    byKey.shares_.reserve(arrivals.size());
    for (const auto& [key, arrival] : arrivals) {
        if (byKey.moves_.empty() || byKey.moves_.back().key != key)
            placed.push_back(Placed{arrival, byKey.moves_.size()});
        const BookEntry entry = arrival < stored
                                    ? BookEntry{moves_[arrival].move, moves_[arrival].games,
                                                shares_[arrival].white, shares_[arrival].black}
                                    : records[arrival - stored].entry;
        byKey.appendInOrder(key, entry); // the keys ascend: the move goes at the end
    }
    std::vector<std::pair<uint64_t, size_t>>().swap(arrivals); // its memory is not needed again
    const auto byArrival = [](const Placed& a, const Placed& b) {
        return a.firstArrival < b.firstArrival;
    };
    if (std::is_sorted(placed.begin(), placed.end(), byArrival)) {
        *this = std::move(byKey);
        return;
    }

    // The positions go back to the order in which they first came, with a list by key.
    std::vector<size_t> order(placed.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return byArrival(placed[a], placed[b]); });
    OpeningBook table;
    table.moves_.reserve(byKey.moves_.size());
    table.shares_.reserve(byKey.moves_.size());
    table.byKey_.resize(placed.size());
    for (size_t index : order) {
        const size_t first = placed[index].start;
        const size_t count = byKey.runLength(first);
        table.byKey_[index] = table.moves_.size();
        table.moves_.insert(table.moves_.end(), byKey.moves_.begin() + std::ptrdiff_t(first),
                            byKey.moves_.begin() + std::ptrdiff_t(first + count));
        table.shares_.insert(table.shares_.end(), byKey.shares_.begin() + std::ptrdiff_t(first),
                             byKey.shares_.begin() + std::ptrdiff_t(first + count));
    }
    table.positionCount_ = placed.size();
    table.keyOrdered_ = false;
    *this = std::move(table);
}

std::vector<BookRecord> OpeningBook::records() const {
    std::vector<BookRecord> all;
    all.reserve(moves_.size());
    for (size_t i = 0; i < moves_.size(); ++i)
        all.push_back(BookRecord{moves_[i].key, BookEntry{moves_[i].move, moves_[i].games,
                                                          shares_[i].white, shares_[i].black}});
    return all;
}

// Positions by key, each one's moves by games (most first; equal counts keep their order).
void OpeningBook::sortByKeyAndGames() {
    OpeningBook sorted;
    sorted.moves_.reserve(moves_.size());
    sorted.shares_.reserve(moves_.size());
    auto appendByGames = [&](size_t first) {
        uint8_t order[BOOK_MOVES_PER_POSITION];
        const size_t count = runLength(first);
        std::iota(order, order + count, uint8_t(0));
        std::stable_sort(order, order + count, [&](uint8_t a, uint8_t b) {
            return moves_[first + a].games > moves_[first + b].games;
        });
        for (size_t i = 0; i < count; ++i) {
            sorted.moves_.push_back(moves_[first + order[i]]);
            sorted.shares_.push_back(shares_[first + order[i]]);
        }
    };
    if (keyOrdered_)
        for (size_t first = 0; first < moves_.size(); first += runLength(first))
            appendByGames(first);
    else
        for (size_t first : byKey_) appendByGames(first);
    sorted.positionCount_ = positionCount_;
    *this = std::move(sorted);
}

bool OpeningBook::save(const std::string& fileName) {
    FileHandle file(std::fopen(fileName.c_str(), "wb"));
    if (!file) return false;
    sortByKeyAndGames();

    std::vector<uint8_t> out;
    out.reserve(1 << 20);
    out.insert(out.end(), BOOK_MAGIC, BOOK_MAGIC + 4);
    writeU32(out, BOOK_VERSION);
    writeU32(out, uint32_t(positionCount_));
    bool written = true;
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file.get()) != out.size())
            written = false;
        out.clear();
    };
    for (const BookPosition& position : positions()) {
        writeU64(out, position.key);
        writeU32(out, position.moveCount);
        for (uint32_t i = 0; i < position.moveCount; ++i) {
            const BookEntry entry = position.entries[i];
            writeU32(out, entry.move);
            writeU32(out, entry.games);
            out.push_back(entry.whitePercent);
            out.push_back(entry.blackPercent);
        }
        if (out.size() >= (1 << 20)) flush();
    }
    flush();
    return std::fclose(file.release()) == 0 && written;
}

Move OpeningBook::chooseMove(uint64_t key, const std::function<int()>& random) const {
    const std::optional<BookPosition> position = find(key);
    if (!position || position->moveCount == 0) return NO_MOVE;
    // One pass: each entry replaces the choice with a chance of its games over the games seen
    // so far, which leaves every entry chosen with a chance of its share of all the games.
    uint32_t chosen = 0;
    uint64_t total = 0;
    for (uint32_t i = 0; i < position->moveCount; ++i) {
        const uint32_t games = position->entries[i].games;
        total += games;
        const uint32_t draw = uint32_t(random() & 0x7fff) + uint32_t(random() & 0x7fff);
        if (total > 0 && draw % total < games) chosen = i;
    }
    return position->entries[chosen].move;
}

// Bisection for the first move of the key: over the table itself when it is in key order,
// else over the list of positions by key.
std::optional<BookPosition> OpeningBook::find(uint64_t key) const {
    size_t first = 0;
    if (keyOrdered_) {
        const auto at = std::lower_bound(
            moves_.begin(), moves_.end(), key,
            [](const BookMoveSlot& move, uint64_t wanted) { return move.key < wanted; });
        if (at == moves_.end() || at->key != key) return std::nullopt;
        first = size_t(at - moves_.begin());
    } else {
        const auto at =
            std::lower_bound(byKey_.begin(), byKey_.end(), key, [&](size_t start, uint64_t wanted) {
                return moves_[start].key < wanted;
            });
        if (at == byKey_.end() || moves_[*at].key != key) return std::nullopt;
        first = *at;
    }
    return positionAt(first);
}

BookPosition OpeningBook::positionAt(size_t first) const {
    return BookPosition{moves_[first].key, uint32_t(runLength(first)),
                        BookEntries(moves_.data() + first, shares_.data() + first)};
}

// A position's moves: those from `first` on with its key (never more than sixteen).
size_t OpeningBook::runLength(size_t first) const {
    size_t end = first;
    while (end < moves_.size() && moves_[end].key == moves_[first].key) ++end;
    return end - first;
}

void OpeningBook::clear() {
    *this = OpeningBook();
}
