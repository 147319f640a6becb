#include "book/openingbook.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>

namespace {

constexpr char BOOK_MAGIC[4] = {'B', 'O', 'O', 'K'};
// Moves per storage block while a book is built move by move (a loaded file gets one block
// of exactly its moves).
constexpr uint32_t ENTRY_BLOCK = 1 << 16;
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

} // namespace

bool OpeningBook::load(const std::string& fileName) {
    BookReader in;
    if (!in.open(fileName)) return false;
    // First the whole file is checked and its positions and moves counted, so that the
    // table is sized once; then it is read into a book of its own, which replaces an empty
    // table or is merged into a full one only when every record was there.
    uint64_t positionsWithMoves = 0, entries = 0;
    auto count = [&](uint64_t, uint64_t moves) {
        positionsWithMoves += moves > 0;
        entries += std::min<uint64_t>(moves, BOOK_MOVES_PER_POSITION);
    };
    if (!walkRecords(in, count, nullptr) || !in.rewind()) return false;

    OpeningBook loaded;
    loaded.makeRoom(positionsWithMoves, entries);
    auto insertMove = [&](uint64_t key, const uint8_t* move) {
        loaded.insert(key, readU32(move), readU32(move + 4), move[8], move[9]);
    };
    auto positionsAsTheyCome = [](uint64_t, uint64_t) {};
    if (!walkRecords(in, positionsAsTheyCome, insertMove)) return false;
    if (empty())
        *this = std::move(loaded);
    else
        mergeFrom(loaded);
    return true;
}

void OpeningBook::makeRoom(uint64_t positions, uint64_t entries) {
    positions_.reserve(positions);
    if (entries > 0) {
        entryBlocks_.emplace_back();
        entryBlocks_.back().reserve(entries);
    }
}

// Inserting the other book's positions in its order, and their moves in theirs, leaves the
// same table as inserting the records it was read from: it already dropped what this
// insert would drop (a repeated move, a seventeenth one) among its own moves.
void OpeningBook::mergeFrom(const OpeningBook& other) {
    for (const BookPosition& position : other.positions_)
        for (uint32_t i = 0; i < position.moveCount; ++i) {
            const BookEntry& e = position.entries[i];
            insert(position.key, e.move, e.games, e.whitePercent, e.blackPercent);
        }
}

void OpeningBook::insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                         uint8_t blackPercent) {
    BookPosition& position = positionFor(key);
    for (uint32_t i = 0; i < position.moveCount; ++i)
        if (position.entries[i].move == move) return; // the first counts stay
    if (position.moveCount == BOOK_MOVES_PER_POSITION) return;
    appendEntry(position, BookEntry{move, games, whitePercent, blackPercent});
}

// The position of the key, appended without moves when the table does not hold it yet.
BookPosition& OpeningBook::positionFor(uint64_t key) {
    // A saved file comes in ascending key order: its next key is the last one or a new one.
    if (keyOrdered_ && !positions_.empty() && positions_.back().key >= key) {
        if (positions_.back().key == key) return positions_.back();
        if (const BookPosition* found = searchByKey(key))
            return positions_[size_t(found - positions_.data())];
        // The table leaves key order: from now on the index finds its positions.
        keyOrdered_ = false;
        index_.reserve(positions_.size() + 1);
        for (uint32_t i = 0; i < positions_.size(); ++i) index_.emplace(positions_[i].key, i);
    }
    if (!keyOrdered_) {
        auto [slot, isNew] = index_.try_emplace(key, uint32_t(positions_.size()));
        if (!isNew) return positions_[slot->second];
    }
    positions_.push_back(BookPosition{key, 0, nullptr});
    return positions_.back();
}

void OpeningBook::appendEntry(BookPosition& position, const BookEntry& entry) {
    std::vector<BookEntry>* last = entryBlocks_.empty() ? nullptr : &entryBlocks_.back();
    const uint32_t count = position.moveCount;
    // A new position starts at the end of the storage; one whose moves end there grows there.
    const bool grows = last && last->size() < last->capacity() &&
                       (count == 0 || position.entries + count == last->data() + last->size());
    if (!grows) {
        // Otherwise its moves are copied to the end, where there is room for them all.
        if (!last || last->capacity() - last->size() < count + 1) {
            entryBlocks_.emplace_back();
            entryBlocks_.back().reserve(std::max(ENTRY_BLOCK, count + 1));
            last = &entryBlocks_.back();
        }
        const size_t first = last->size();
        last->resize(first + count); // within the capacity: the old copy stays where it is
        std::copy(position.entries, position.entries + count, last->data() + first);
    }
    last->push_back(entry);
    position.entries = last->data() + last->size() - (count + 1);
    ++position.moveCount;
}

bool OpeningBook::save(const std::string& fileName) {
    FileHandle file(std::fopen(fileName.c_str(), "wb"));
    if (!file) return false;

    std::sort(positions_.begin(), positions_.end(),
              [](const BookPosition& a, const BookPosition& b) { return a.key < b.key; });
    // The moves are packed again in the new position order, which also drops the copies
    // that positions left behind when they grew.
    uint64_t entries = 0;
    for (const BookPosition& position : positions_) entries += position.moveCount;
    std::vector<BookEntry> packed;
    packed.reserve(entries);
    for (BookPosition& position : positions_) {
        const size_t first = packed.size();
        packed.insert(packed.end(), position.entries, position.entries + position.moveCount);
        std::stable_sort(packed.begin() + std::ptrdiff_t(first), packed.end(),
                         [](const BookEntry& a, const BookEntry& b) { return a.games > b.games; });
        position.entries = packed.data() + first;
    }
    entryBlocks_.clear();
    entryBlocks_.push_back(std::move(packed));
    index_.clear();
    keyOrdered_ = true;

    std::vector<uint8_t> out;
    out.reserve(1 << 20);
    out.insert(out.end(), BOOK_MAGIC, BOOK_MAGIC + 4);
    writeU32(out, BOOK_VERSION);
    writeU32(out, uint32_t(positions_.size()));
    bool written = true;
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), file.get()) != out.size())
            written = false;
        out.clear();
    };
    for (const BookPosition& position : positions_) {
        writeU64(out, position.key);
        writeU32(out, position.moveCount);
        for (uint32_t i = 0; i < position.moveCount; ++i) {
            const BookEntry& entry = position.entries[i];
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
    const BookPosition* position = find(key);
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

const BookPosition* OpeningBook::find(uint64_t key) const {
    if (keyOrdered_) return searchByKey(key);
    auto slot = index_.find(key);
    return slot == index_.end() ? nullptr : &positions_[slot->second];
}

// Binary search over a table in ascending key order.
const BookPosition* OpeningBook::searchByKey(uint64_t key) const {
    size_t low = 0, high = positions_.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (positions_[middle].key < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low < positions_.size() && positions_[low].key == key ? &positions_[low] : nullptr;
}

void OpeningBook::clear() {
    positions_.clear();
    entryBlocks_.clear();
    index_.clear();
    keyOrdered_ = true;
}
