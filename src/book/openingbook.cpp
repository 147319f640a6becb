#include "book/openingbook.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char BOOK_MAGIC[4] = {'B', 'O', 'O', 'K'};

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

// The whole file, or false when it cannot be opened or read. The buffer is exactly as large
// as the file, so nothing a file claims about itself can make the load allocate more.
bool readWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes) {
    FileHandle file(std::fopen(fileName.c_str(), "rb"));
    if (!file) return false;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return false;
    bytes.resize(size_t(size));
    return size == 0 || std::fread(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
}

// Walks the position records of a book file and checks that every count fits in the bytes
// that are really there and that the last record ends the file. Counts the positions that
// hold moves, so the table can make room for them at once.
bool recordsFitFile(const std::vector<uint8_t>& bytes, uint64_t& positionsWithMoves) {
    const uint64_t size = bytes.size();
    const uint64_t count = readU32(bytes.data() + 8);
    if (count > (size - BOOK_HEADER_BYTES) / BOOK_POSITION_BYTES) return false;
    uint64_t offset = BOOK_HEADER_BYTES;
    positionsWithMoves = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (size - offset < BOOK_POSITION_BYTES) return false;
        const uint64_t moves = readU32(bytes.data() + offset + 8);
        offset += BOOK_POSITION_BYTES;
        if (moves > (size - offset) / BOOK_MOVE_BYTES) return false;
        offset += moves * BOOK_MOVE_BYTES;
        if (moves > 0) ++positionsWithMoves;
    }
    return offset == size;
}

} // namespace

bool OpeningBook::load(const std::string& fileName) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(fileName, bytes)) return false;
    if (bytes.size() < BOOK_HEADER_BYTES || std::memcmp(bytes.data(), BOOK_MAGIC, 4) != 0)
        return false;
    // The version field is not looked at: every version so far has this layout.
    uint64_t positionsWithMoves = 0;
    if (!recordsFitFile(bytes, positionsWithMoves)) return false;

    positions_.reserve(positions_.size() + positionsWithMoves);
    index_.reserve(positions_.size() + positionsWithMoves);
    const uint32_t count = readU32(bytes.data() + 8);
    const uint8_t* p = bytes.data() + BOOK_HEADER_BYTES;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t key = readU64(p);
        const uint32_t moves = readU32(p + 8);
        p += BOOK_POSITION_BYTES;
        for (uint32_t m = 0; m < moves; ++m, p += BOOK_MOVE_BYTES)
            insert(key, readU32(p), readU32(p + 4), p[8], p[9]);
    }
    return true;
}

void OpeningBook::insert(uint64_t key, Move move, uint32_t games, uint8_t whitePercent,
                         uint8_t blackPercent) {
    auto [slot, isNew] = index_.try_emplace(key, uint32_t(positions_.size()));
    if (isNew) {
        if (!positions_.empty() && positions_.back().key >= key) keyOrdered_ = false;
        positions_.emplace_back();
        positions_.back().key = key;
    }
    BookPosition& position = positions_[slot->second];
    for (uint32_t i = 0; i < position.moveCount; ++i)
        if (position.entries[i].move == move) return; // the first counts stay
    if (position.moveCount == BOOK_MOVES_PER_POSITION) return;
    position.entries[position.moveCount++] = BookEntry{move, games, whitePercent, blackPercent};
}

bool OpeningBook::save(const std::string& fileName) {
    FileHandle file(std::fopen(fileName.c_str(), "wb"));
    if (!file) return false;

    for (BookPosition& position : positions_)
        std::stable_sort(position.entries, position.entries + position.moveCount,
                         [](const BookEntry& a, const BookEntry& b) { return a.games > b.games; });
    std::sort(positions_.begin(), positions_.end(),
              [](const BookPosition& a, const BookPosition& b) { return a.key < b.key; });
    rebuildIndex();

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
    index_.clear();
    keyOrdered_ = true;
}

void OpeningBook::rebuildIndex() {
    index_.clear();
    index_.reserve(positions_.size());
    for (uint32_t i = 0; i < positions_.size(); ++i) index_.emplace(positions_[i].key, i);
    keyOrdered_ = true;
}
