#include "search/hashtable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr uint32_t SMALLEST_TABLE_MB = 2;
constexpr uint32_t LARGEST_TABLE_MB = 2048;
constexpr uint32_t ENTRIES_PER_MB = (1u << 20) / sizeof(HashEntry);
// Aligned to the large page size, so that the system can back the table with large pages:
// every probe lands on a random entry, and with small pages nearly every one would also miss
// the address translation cache.
constexpr size_t TABLE_ALIGNMENT = size_t(2) << 20;

HashEntry* allocateEntries(uint32_t count) {
    const size_t bytes = size_t(count) * sizeof(HashEntry); // a multiple of 2 MB
    // The aligned operator new, not aligned_alloc: the Windows C runtime has no aligned_alloc.
    void* memory = ::operator new(bytes, std::align_val_t(TABLE_ALIGNMENT), std::nothrow);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<HashEntry*>(memory);
}

constexpr uint32_t SCORE_SIGN = 1u << 16;
constexpr int SCORE_SHIFT = 17;
constexpr int DEPTH_SHIFT = 2;
} // namespace

int HashEntry::score() const {
    int magnitude = int(info >> SCORE_SHIFT);
    return (info & SCORE_SIGN) ? -magnitude : magnitude;
}

uint32_t HashTable::sizeForRequest(uint32_t megabytes) {
    uint32_t size = SMALLEST_TABLE_MB;
    while (size < megabytes && size < LARGEST_TABLE_MB) size *= 2;
    return size;
}

bool HashTable::init(uint32_t megabytes) {
    release();
    // A machine that cannot give the size asked for still gets the largest table it can
    // give: the search relies on a table with entries.
    for (uint32_t size = sizeForRequest(megabytes); size >= SMALLEST_TABLE_MB; size /= 2) {
        uint32_t count = size * ENTRIES_PER_MB;
        entries_ = allocateEntries(count);
        if (entries_ == nullptr) continue;
        entryCount_ = count;
        indexMask_ = count - 1;
        clear();
        return true;
    }
    return false;
}

void HashTable::clear() {
    if (entries_ != nullptr) std::memset(entries_, 0, size_t(entryCount_) * sizeof(HashEntry));
}

int HashTable::permilleUsed() const {
    // Stores land on slots by key bits, evenly over the table: the first slots tell for all.
    constexpr uint32_t SAMPLE = 1000;
    const uint32_t sample = entryCount_ < SAMPLE ? entryCount_ : SAMPLE;
    if (sample == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < sample; ++i) {
        const HashEntry& entry = entries_[i];
        if ((entry.keyLow | entry.keyHigh | entry.move | entry.info) != 0) ++used;
    }
    return int(used * 1000 / sample);
}

void HashTable::release() {
    if (entries_ != nullptr) ::operator delete(entries_, std::align_val_t(TABLE_ALIGNMENT));
    entries_ = nullptr;
    entryCount_ = 0;
    indexMask_ = 0;
}

const HashEntry* HashTable::probe(uint64_t key) const {
    if (entries_ == nullptr) return nullptr;
    const HashEntry& entry = entries_[uint32_t(key) & indexMask_];
    if (entry.keyLow != uint32_t(key) || entry.keyHigh != uint32_t(key >> 32)) return nullptr;
    return &entry;
}

void HashTable::store(uint64_t key, uint32_t move, Bound bound, int depth, int score) {
    if (entries_ == nullptr) return;
    HashEntry& entry = entries_[uint32_t(key) & indexMask_];
    uint32_t magnitude = uint32_t(score < 0 ? -score : score);
    entry.keyLow = uint32_t(key);
    entry.keyHigh = uint32_t(key >> 32);
    entry.move = move;
    entry.info = uint32_t(bound) | (uint32_t(depth) & 255) << DEPTH_SHIFT |
                 (score < 0 ? SCORE_SIGN : 0) | magnitude << SCORE_SHIFT;
}

int HashTable::cutoff(const HashEntry& entry, int alpha, int beta) {
    // Fail-hard: a bound that decides the node returns the window edge, not the stored score.
    int score = entry.score();
    switch (entry.bound()) {
    case BoundExact:
        return score;
    case BoundUpper:
        return score <= alpha ? alpha : NO_CUTOFF;
    case BoundLower:
        return score >= beta ? beta : NO_CUTOFF;
    }
    return NO_CUTOFF;
}
