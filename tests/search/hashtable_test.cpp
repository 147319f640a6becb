// The transposition table: sizing (including the requests that would give no table and the
// fallback when memory is short), what an entry keeps, slot sharing, torn slots (a probe
// racing a store on another thread), and the cutoff test.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "board/types.h"
#include "search/hashtable.h"

namespace {

// tarvok.ini's Hash is rounded up; a GUI's Hash or memory is a ceiling, rounded down.
TEST(HashTableSizing, RequestsRoundUpAndCeilingsDownToAPowerOfTwoBetweenTwoAnd2048Megabytes) {
    struct Case {
        uint32_t requested, roundedUp, withinCeiling;
    };
    const Case cases[] = {
        {128, 128, 128}, {100, 128, 64}, {68, 128, 64},      {129, 256, 128},
        {2, 2, 2},       {3, 4, 2},      {1025, 2048, 1024}, {2048, 2048, 2048},
        {1, 2, 2},       {0, 2, 2},      {4096, 2048, 2048}, {0xFFFFFFFFu, 2048, 2048},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HashTable::sizeForRequest(c.requested), c.roundedUp) << c.requested;
        EXPECT_EQ(HashTable::largestWithin(c.requested), c.withinCeiling) << c.requested;
    }
}

TEST(HashTableSizing, EntryCountAndMaskFollowTheSize) {
    struct Case {
        uint32_t requested, entries;
    };
    const Case cases[] = {{128, 8388608}, {100, 8388608}, {2, 131072}, {1, 131072}, {0, 131072}};
    for (const Case& c : cases) {
        HashTable table;
        ASSERT_TRUE(table.init(c.requested));
        EXPECT_EQ(table.entryCount(), c.entries) << c.requested;
        EXPECT_EQ(table.indexMask(), c.entries - 1) << c.requested;
    }
}

TEST(HashTableSizing, AnEmptyTableFindsNothingAndIgnoresStores) {
    HashTable table;
    EXPECT_EQ(table.entryCount(), 0u);
    table.store(0, 1, BoundExact, 8, 5);
    EXPECT_FALSE(table.probe(0));
    ASSERT_TRUE(table.init(2));
    table.release();
    EXPECT_FALSE(table.probe(0));
}

TEST(HashTableSizing, ASecondSettingGivesAnEmptyTableOfItsSize) {
    struct Case {
        uint32_t first, second, entries;
    };
    const Case cases[] = {{2, 2, 131072}, {2, 3, 262144}, {4, 2, 131072}};
    for (const Case& c : cases) {
        HashTable table;
        ASSERT_TRUE(table.init(c.first));
        table.store(42, 7, BoundLower, 16, -3);
        ASSERT_TRUE(table.probe(42)) << c.first;
        ASSERT_TRUE(table.init(c.second));
        EXPECT_EQ(table.entryCount(), c.entries) << c.first << " then " << c.second;
        EXPECT_FALSE(table.probe(42)) << c.first << " then " << c.second;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// The process's current address-space size, from /proc.
long virtualSizeKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stol(line.substr(7));
    return 0;
}

TEST(HashTableSizing, ShortOfMemoryTheTableHalvesUntilItFits) {
    // In a child process whose address space is capped well below 2 GB, a request of 2048 MB
    // must still give a working table of some smaller power of two.
    EXPECT_EXIT(
        {
            // Room for about 200 MB more than the process already has.
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(virtualSizeKb() + 200 * 1024) << 10;
            if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
            HashTable table;
            bool ok = table.init(2048);
            uint32_t mb = table.megabytes();
            table.store(42, 7, BoundLower, 16, -3);
            const std::optional<HashEntry> entry = table.probe(42);
            std::_Exit(ok && mb >= 2 && mb < 2048 && (mb & (mb - 1)) == 0 && entry ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

class HashTableEntries : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(table.init(2)); }
    HashTable table;
};

TEST_F(HashTableEntries, AStoredEntryComesBackWhole) {
    struct Case {
        Move move;
        Bound bound;
        int depth, score, depthRead;
    };
    const Case cases[] = {
        {0x40170C, BoundExact, 40, 250, 40},
        {123, BoundUpper, 8, -250, 8},
        {0, BoundLower, 0, 0, 0},
        {99, BoundExact, 264, 31999, 8},
        {77, BoundUpper, 255, -32001, 255},
        {55, BoundLower, 7, 32001, 7},
    };
    for (const Case& c : cases) {
        const uint64_t key = 0x123456789ABCDEF0ull + uint64_t(c.depth);
        table.store(key, c.move, c.bound, c.depth, c.score);
        const std::optional<HashEntry> entry = table.probe(key);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->move, c.move);
        EXPECT_EQ(entry->bound(), c.bound);
        EXPECT_EQ(entry->depth(), c.depthRead);
        EXPECT_EQ(entry->score(), c.score);
        EXPECT_EQ(entry->info & 0xFC00u, 0u) << "bits 10-15 stay clear";
    }
    table.store(1, 0, BoundExact, 0, 0);
    EXPECT_EQ(table.probe(1)->info & (1u << 16), 0u) << "zero has no sign bit";
}

TEST_F(HashTableEntries, KeysSharingASlotEvictEachOther) {
    const uint64_t first = 0x0000000100000005ull;
    const uint64_t second = first + (uint64_t(table.indexMask()) + 1); // same index
    table.store(first, 11, BoundExact, 8, 1);
    table.store(second, 22, BoundExact, 8, 2);
    EXPECT_FALSE(table.probe(first));
    ASSERT_TRUE(table.probe(second));
    EXPECT_EQ(table.probe(second)->move, 22u);
    // Only the high word differs: no match.
    EXPECT_FALSE(table.probe(second ^ (uint64_t(1) << 40)));
}

// A probe racing a store on another thread can read one word of the slot from before the
// store and the other from after it. Such a torn slot is a miss: its two words never pass
// for an entry of the key, not even when both stores were of the same position.
TEST_F(HashTableEntries, ATornSlotIsAMiss) {
    const uint64_t key = 0x0123456789ABCDEFull;
    const uint64_t other = key + (uint64_t(table.indexMask()) + 1); // the same slot
    auto storedAs = [&](uint64_t k, Move move, Bound bound, int depth, int score) {
        table.store(k, move, bound, depth, score);
        return table.slotFor(k);
    };
    const HashSlot first = storedAs(key, 11, BoundExact, 8, 1);
    const HashSlot again = storedAs(key, 12, BoundLower, 24, -40); // the same position, deeper
    const HashSlot otherOne = storedAs(other, 22, BoundUpper, 16, 300);
    constexpr Move MISS = 0xFFFFFFFF; // no move word of a position is this
    auto moveFound = [&](uint64_t k) {
        const std::optional<HashEntry> found = table.probe(k);
        return found ? found->move : MISS;
    };
    struct Case {
        const char* what;
        HashSlot slot;
        Move keyMove, otherMove; // what a probe of each key finds
    };
    const Case cases[] = {
        {"whole", first, 11, MISS},
        {"whole, the other position", otherOne, MISS, 22},
        {"key word of one store, entry of the next", {first.keyXorData, again.data}, MISS, MISS},
        {"the same the other way round", {again.keyXorData, first.data}, MISS, MISS},
        {"key word of the other position", {otherOne.keyXorData, first.data}, MISS, MISS},
        {"entry of the other position", {first.keyXorData, otherOne.data}, MISS, MISS},
    };
    for (const Case& c : cases) {
        table.slotFor(key) = c.slot;
        EXPECT_EQ(moveFound(key), c.keyMove) << c.what;
        EXPECT_EQ(moveFound(other), c.otherMove) << c.what;
    }
}

// The same with real threads: whatever a probe finds while another thread keeps rewriting the
// slot is one whole entry stored for that key.
TEST_F(HashTableEntries, AProbeRacingStoresFindsOnlyWholeEntriesOfItsKey) {
    const uint64_t key = 0x0FEDCBA987654321ull;
    const uint64_t other = key + (uint64_t(table.indexMask()) + 1);
    std::atomic<bool> done{false};
    std::thread writer([&] {
        while (!done.load(std::memory_order_relaxed)) {
            table.store(key, 1, BoundExact, 8, 100);
            table.store(key, 2, BoundLower, 16, -200);
            table.store(other, 3, BoundUpper, 24, 300);
        }
    });
    int hits = 0, mixed = 0;
    for (int i = 0; i < 300000; ++i) {
        const std::optional<HashEntry> entry = table.probe(key);
        if (!entry) continue;
        ++hits;
        const bool whole = (entry->move == 1 && entry->bound() == BoundExact &&
                            entry->depth() == 8 && entry->score() == 100) ||
                           (entry->move == 2 && entry->bound() == BoundLower &&
                            entry->depth() == 16 && entry->score() == -200);
        if (!whole) ++mixed;
    }
    done = true;
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << hits << " hits";
}

TEST_F(HashTableEntries, ClearEmptiesEveryEntry) {
    table.store(0xDEADBEEFull, 5, BoundExact, 8, 3);
    table.clear();
    EXPECT_FALSE(table.probe(0xDEADBEEFull));
    // An all-zero entry matches only the key 0.
    EXPECT_TRUE(table.probe(0));
}

TEST(HashTableCutoff, ExactGivesTheScoreBoundsGiveTheWindowEdge) {
    struct Case {
        Bound bound;
        int stored, alpha, beta, result;
    };
    const Case cases[] = {
        {BoundExact, 77, -10, 10, 77},       {BoundUpper, -10, -10, 10, -10},
        {BoundUpper, -30, -10, 10, -10},     {BoundUpper, -9, -10, 10, NO_CUTOFF},
        {BoundLower, 10, -10, 10, 10},       {BoundLower, 300, -10, 10, 10},
        {BoundLower, 9, -10, 10, NO_CUTOFF}, {BoundExact, -32000, -10, 10, -32000},
    };
    for (const Case& c : cases) {
        HashTable table;
        ASSERT_TRUE(table.init(2));
        table.store(3, 0, c.bound, 8, c.stored);
        EXPECT_EQ(HashTable::cutoff(*table.probe(3), c.alpha, c.beta), c.result)
            << c.bound << " " << c.stored;
    }
}

} // namespace
