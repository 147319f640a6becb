// The weighted choice of a book move: the lookup by key and the two-draw pass over the
// entries, driven by generators the tests control.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <vector>

#include "book/openingbook.h"

namespace {

// Yields the given draws in turn and counts how many were taken.
struct ScriptedDraws {
    std::vector<int> draws;
    size_t taken = 0;
    int operator()() { return draws[taken++ % draws.size()]; }
};

// A reproducible stream of 0..32767.
struct SeededDraws {
    std::mt19937 engine{12345};
    int operator()() { return int(engine() & 0x7fff); }
};

Move moveNumber(int n) {
    return makeMoveWord(n, n + 8, PAWN);
}

OpeningBook bookWithGames(uint64_t key, const std::vector<uint32_t>& games) {
    OpeningBook book;
    for (size_t i = 0; i < games.size(); ++i) book.insert(key, moveNumber(int(i)), games[i], 0, 0);
    return book;
}

TEST(BookChoice, OneEntryWithGamesIsAlwaysChosen) {
    const OpeningBook book = bookWithGames(42, {1});
    for (int draw : {0, 1, 16383, 32767}) {
        ScriptedDraws draws{{draw}};
        EXPECT_EQ(book.chooseMove(42, std::ref(draws)), moveNumber(0));
    }
}

TEST(BookChoice, EntriesWithoutGamesAreChosenOnlyWhenNoEntryHasGames) {
    struct Case {
        std::vector<uint32_t> games;
        int chosen;
    };
    const Case cases[] = {{{0, 5, 0}, 1}, {{0, 0, 0, 7}, 3}, {{0, 0, 0}, 0}, {{0}, 0}};
    for (const Case& c : cases) {
        const OpeningBook book = bookWithGames(42, c.games);
        SeededDraws draws;
        for (int call = 0; call < 200; ++call)
            ASSERT_EQ(book.chooseMove(42, std::ref(draws)), moveNumber(c.chosen));
    }
}

TEST(BookChoice, TakesTwoDrawsPerEntryAndTheirSumModuloTheGamesSoFar) {
    // Entries of 3 and 1 games: the first is taken (3 games of 3 so far), then the second
    // replaces it when the sum of its two draws is a multiple of 4.
    const OpeningBook book = bookWithGames(42, {3, 1});
    struct Case {
        std::vector<int> draws;
        int chosen;
    };
    const Case cases[] = {{{5, 6, 32767, 1}, 1},
                          {{5, 6, 32767, 2}, 0},
                          {{0, 0, 0, 0}, 1},
                          {{32767, 32767, 32767, 32767}, 0}};
    for (const Case& c : cases) {
        ScriptedDraws draws{c.draws};
        EXPECT_EQ(book.chooseMove(42, std::ref(draws)), moveNumber(c.chosen));
        EXPECT_EQ(draws.taken, 4u);
    }
}

TEST(BookChoice, ThreeGamesToOneAreChosenThreeTimesAsOften) {
    const OpeningBook book = bookWithGames(42, {3, 1});
    SeededDraws draws;
    int first = 0, second = 0;
    for (int call = 0; call < 40000; ++call) {
        const Move move = book.chooseMove(42, std::ref(draws));
        first += move == moveNumber(0);
        second += move == moveNumber(1);
    }
    EXPECT_EQ(first + second, 40000);
    EXPECT_NEAR(double(first) / second, 3.0, 0.15);
}

TEST(BookChoice, FindsEveryPositionOfASortedTableAndNothingElse) {
    OpeningBook book;
    const uint64_t keys[] = {0x0000000000000001ull, 0x00000001FFFFFFFFull, 0x0000000200000000ull,
                             0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull};
    for (size_t i = 0; i < std::size(keys); ++i) book.insert(keys[i], moveNumber(int(i)), 1, 0, 0);
    ASSERT_TRUE(book.save("book_choice_test.bin"));
    std::remove("book_choice_test.bin");
    SeededDraws draws;
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(book.chooseMove(keys[i], std::ref(draws)), moveNumber(int(i))) << i;
    for (uint64_t missing : {0ull, 2ull, 0x00000001FFFFFFFEull, 0xFFFFFFFFFFFFFFFEull})
        EXPECT_EQ(book.chooseMove(missing, std::ref(draws)), NO_MOVE);
}

TEST(BookChoice, FindsPositionsOfATableNotInKeyOrder) {
    // Two books merged by loading, or a book just built, are not sorted.
    OpeningBook book;
    book.insert(900, moveNumber(0), 1, 0, 0);
    book.insert(100, moveNumber(1), 1, 0, 0);
    book.insert(500, moveNumber(2), 1, 0, 0);
    SeededDraws draws;
    EXPECT_EQ(book.chooseMove(900, std::ref(draws)), moveNumber(0));
    EXPECT_EQ(book.chooseMove(100, std::ref(draws)), moveNumber(1));
    EXPECT_EQ(book.chooseMove(500, std::ref(draws)), moveNumber(2));
    EXPECT_EQ(book.chooseMove(501, std::ref(draws)), NO_MOVE);
}

TEST(BookChoice, AnEmptyBookOrAnotherKeyGivesNoMove) {
    SeededDraws draws;
    EXPECT_EQ(OpeningBook().chooseMove(42, std::ref(draws)), NO_MOVE);
    const OpeningBook single = bookWithGames(42, {5});
    EXPECT_EQ(single.chooseMove(43, std::ref(draws)), NO_MOVE);
}

} // namespace
