#include "search/hashtable.h"

#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {
constexpr uint32_t SMALLEST_TABLE_MB = 2;
constexpr uint32_t LARGEST_TABLE_MB = 2048;
constexpr uint32_t ENTRIES_PER_MB = (1u << 20) / sizeof(HashSlot);
#ifdef _WIN32
// Windows gives large pages only to a program whose user holds the right to lock pages in
// memory ("Lock pages in memory" in the local security policy), and only once the program has
// switched that right on; without it the table takes ordinary pages, as Linux without
// transparent large pages does (every probe then also misses the address translation cache).
void* allocateLargePages(size_t bytes) {
    const SIZE_T largePage = GetLargePageMinimum();
    if (largePage == 0 || bytes % largePage != 0) return nullptr;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return nullptr;
    TOKEN_PRIVILEGES lockPages{};
    lockPages.PrivilegeCount = 1;
    lockPages.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    void* memory = nullptr;
    // AdjustTokenPrivileges succeeds without the right too, then saying so in GetLastError.
    if (LookupPrivilegeValueA(nullptr, "SeLockMemoryPrivilege", &lockPages.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &lockPages, 0, nullptr, nullptr) &&
        GetLastError() == ERROR_SUCCESS)
        memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                              PAGE_READWRITE);
    CloseHandle(token);
    return memory;
}

HashSlot* allocateSlots(uint32_t count) {
    const size_t bytes = size_t(count) * sizeof(HashSlot); // a multiple of 2 MB
    void* memory = allocateLargePages(bytes);
    if (memory == nullptr)
        memory = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    return static_cast<HashSlot*>(memory);
}

void freeSlots(HashSlot* slots) {
    VirtualFree(slots, 0, MEM_RELEASE);
}
#else
// Aligned to the large page size, so that the system can back the table with large pages:
// every probe lands on a random entry, and with small pages nearly every one would also miss
// the address translation cache.
constexpr size_t TABLE_ALIGNMENT = size_t(2) << 20;

HashSlot* allocateSlots(uint32_t count) {
    const size_t bytes = size_t(count) * sizeof(HashSlot); // a multiple of 2 MB
    void* memory = ::operator new(bytes, std::align_val_t(TABLE_ALIGNMENT), std::nothrow);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory != nullptr) madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<HashSlot*>(memory);
}

void freeSlots(HashSlot* slots) {
    ::operator delete(slots, std::align_val_t(TABLE_ALIGNMENT));
}
#endif

// Each word of a slot is read and written whole (so that a search on another thread can only
// ever tear a slot between its words, which the key check sees); on x86-64 and AArch64 these
// are plain loads and stores.
uint64_t loadWord(const uint64_t& word) {
    return __atomic_load_n(&word, __ATOMIC_RELAXED);
}
void storeWord(uint64_t& word, uint64_t value) {
    __atomic_store_n(&word, value, __ATOMIC_RELAXED);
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

uint32_t HashTable::largestWithin(uint32_t megabytes) {
    uint32_t size = SMALLEST_TABLE_MB;
    while (size * 2 <= megabytes && size < LARGEST_TABLE_MB) size *= 2;
    return size;
}

bool HashTable::init(uint32_t megabytes) {
    // GUIs and match runners repeat the Hash setting before every game: a table of the size
    // asked for is emptied where it is, instead of being given back and taken anew (which
    // under wine costs tens of milliseconds).
    if (slots_ != nullptr && entryCount_ == sizeForRequest(megabytes) * ENTRIES_PER_MB) {
        clear();
        return true;
    }
    release();
    // A machine that cannot give the size asked for still gets the largest table it can
    // give: the search relies on a table with entries.
    for (uint32_t size = sizeForRequest(megabytes); size >= SMALLEST_TABLE_MB; size /= 2) {
        uint32_t count = size * ENTRIES_PER_MB;
        slots_ = allocateSlots(count);
        if (slots_ == nullptr) continue;
        entryCount_ = count;
        indexMask_ = count - 1;
        clear();
        return true;
    }
    return false;
}

void HashTable::clear() {
    // All words zero: the entry of the key 0 with no move, as a slot of that key would hold.
    if (slots_ != nullptr) std::memset(slots_, 0, size_t(entryCount_) * sizeof(HashSlot));
}

int HashTable::permilleUsed() const {
    // Stores land on slots by key bits, evenly over the table: the first slots tell for all.
    constexpr uint32_t SAMPLE = 1000;
    const uint32_t sample = entryCount_ < SAMPLE ? entryCount_ : SAMPLE;
    if (sample == 0) return 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < sample; ++i) {
        const HashSlot& slot = slots_[i];
        if ((loadWord(slot.keyXorData) | loadWord(slot.data)) != 0) ++used;
    }
    return int(used * 1000 / sample);
}

void HashTable::release() {
    if (slots_ != nullptr) freeSlots(slots_);
    slots_ = nullptr;
    entryCount_ = 0;
    indexMask_ = 0;
}

std::optional<HashEntry> HashTable::probe(uint64_t key) const {
    if (slots_ == nullptr) return std::nullopt;
    const HashSlot& slot = slotFor(key);
    // The entry is copied out before it is trusted: once checked, nothing another thread
    // writes into the slot can change what this probe returns.
    const uint64_t data = loadWord(slot.data);
    if ((loadWord(slot.keyXorData) ^ data) != key) return std::nullopt;
    return HashEntry{uint32_t(data), uint32_t(data >> 32)};
}

void HashTable::store(uint64_t key, uint32_t move, Bound bound, int depth, int score) {
    if (slots_ == nullptr) return;
    HashSlot& slot = slotFor(key);
    uint32_t magnitude = uint32_t(score < 0 ? -score : score);
    const uint32_t info = uint32_t(bound) | (uint32_t(depth) & 255) << DEPTH_SHIFT |
                          (score < 0 ? SCORE_SIGN : 0) | magnitude << SCORE_SHIFT;
    const uint64_t data = uint64_t(move) | uint64_t(info) << 32;
    storeWord(slot.keyXorData, key ^ data);
    storeWord(slot.data, data);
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
