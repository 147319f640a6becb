// The transposition table: one direct-mapped array of 16-byte slots indexed by the low bits
// of the Zobrist key, always-replace, no ageing. It remembers the best move, a bounded score
// and the depth for positions met in earlier searches and earlier moves of the game.
#pragma once

#include <cstdint>
#include <optional>

enum Bound : uint32_t { BoundExact = 0, BoundUpper = 1, BoundLower = 2 };

constexpr int NO_CUTOFF = 123456; // no real score reaches it

// What the table knows of a position: the move to try first and the packed search result.
struct HashEntry {
    uint32_t move;
    // bits 0-1 bound, 2-9 depth (eighths of a ply, modulo 256), 16 score sign, 17-31 |score|
    uint32_t info;

    int score() const;
    Bound bound() const { return Bound(info & 3); }
    int depth() const { return int((info >> 2) & 255); }
};

// A slot as it lies in the table: the entry as one 64-bit word (move low, info high) and the
// position's key XOR that word. Each word is written and read whole, but a reader may meet
// one word of one store and the other of another (a search on another thread writing the
// slot between its two reads): the key it recovers is then wrong, and the probe is a miss
// instead of a move and score of another position.
struct HashSlot {
    uint64_t keyXorData;
    uint64_t data;
};
static_assert(sizeof(HashSlot) == 16, "a table slot is one aligned 16-byte unit");

class HashTable {
  public:
    HashTable() = default;
    ~HashTable() { release(); }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;

    // Sizes the table to the power of two of megabytes at or above the request, clamped to
    // 2..2048 MB; when that much memory cannot be had, halves it down to 2 MB. False only when
    // not even the smallest table could be allocated.
    bool init(uint32_t megabytes);
    void clear();
    void release();

    // The entry stored for exactly this key, or nothing.
    std::optional<HashEntry> probe(uint64_t key) const;
    // Starts loading the key's slot into the cache, for a probe or store soon after.
    void prefetch(uint64_t key) const {
        if (slots_ != nullptr) __builtin_prefetch(&slotFor(key));
    }
    void store(uint64_t key, uint32_t move, Bound bound, int depth, int score);
    // Exact: the stored score; an upper bound at or below alpha: alpha; a lower bound at or
    // above beta: beta; otherwise NO_CUTOFF.
    static int cutoff(const HashEntry& entry, int alpha, int beta);

    // The table size init tries first for a request: the power of two of megabytes at or
    // above it, at least 2 and at most 2048.
    static uint32_t sizeForRequest(uint32_t megabytes);
    // The largest table size that stays within a ceiling of megabytes: the power of two at
    // or below it, at least 2 (no smaller table exists) and at most 2048.
    static uint32_t largestWithin(uint32_t megabytes);

    // Per mille of the slots holding an entry, estimated from the first thousand.
    int permilleUsed() const;

    uint32_t entryCount() const { return entryCount_; }
    uint32_t indexMask() const { return indexMask_; }
    uint32_t megabytes() const { return uint32_t((uint64_t(entryCount_) * 16) >> 20); }

    // The slot a key's entry lives in (the table must have slots); tests write torn ones.
    HashSlot& slotFor(uint64_t key) { return slots_[uint32_t(key) & indexMask_]; }
    const HashSlot& slotFor(uint64_t key) const { return slots_[uint32_t(key) & indexMask_]; }

  private:
    HashSlot* slots_ = nullptr;
    uint32_t entryCount_ = 0;
    uint32_t indexMask_ = 0;
};
