// The opening book table and its file: the exact bytes, the order a saved file is in, and
// what loading makes of ordinary, unusual and damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book/openingbook.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Shifts instead of a memory copy give low byte first on every host: 0x00010001 becomes 01 00 01
// 00.
void putU32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
// Low half first keeps the whole key little-endian: KEY_LOW comes out as FF FF FF FF 01 00 00 00.
void putU64(Bytes& out, uint64_t v) {
    putU32(out, uint32_t(v));
    putU32(out, uint32_t(v >> 32));
}
// Twelve bytes. The count is written as given and not tied to the records appended later, so a
// case can claim more positions than it holds.
Bytes header(uint32_t positions, uint32_t version = 0x00010001) {
    Bytes out = {'B', 'O', 'O', 'K'};
    putU32(out, version);
    putU32(out, positions);
    return out;
}
// Twelve bytes; the caller appends the move records itself, and their number may differ from the
// count on purpose.
void putPosition(Bytes& out, uint64_t key, uint32_t moves) {
    putU64(out, key);
    putU32(out, moves);
}
// Ten bytes without padding, which is why the records are built bytewise and not from a struct.
void putMove(Bytes& out, Move move, uint32_t games, uint8_t white, uint8_t black) {
    putU32(out, move);
    putU32(out, games);
    out.push_back(white);
    out.push_back(black);
}

// A scratch file in the test's working directory, removed afterwards.
class BookFileTest : public ::testing::Test {
  protected:
    // Runs after a failed ASSERT too; the result is ignored because some tests never create the
    // file.
    void TearDown() override { std::remove(path.c_str()); }

    // Opening truncates, so nothing of the previous case remains, and the stream's destructor
    // flushes and closes the file before the caller loads it.
    void writeFile(const Bytes& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The streambuf iterators read raw bytes; formatted extraction would skip those that look like
    // white space. A file that cannot be opened gives an empty vector.
    Bytes readFile() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The test's name keeps tests that run at the same time out of each other's files.
    std::string path = std::string("book_file_test_") +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
};

// Whole move words, flags included, because the file stores the word unchanged and the tests
// compare it as a whole.
const Move E2E4 = makeMoveWord(E2, E4, PAWN, 0, 0, MoveDoublePush);
const Move D2D4 = makeMoveWord(D2, D4, PAWN, 0, 0, MoveDoublePush);
const Move G1F3 = makeMoveWord(G1, F3, KNIGHT);
const Move E7E5 = makeMoveWord(E7, E5, PAWN, 0, 0, MoveDoublePush);

// Keys chosen so that a comparison of the low halves first, or a signed one, puts them in
// another order than the unsigned one.
constexpr uint64_t KEY_HIGH = 0xFFFFFFFF00000000ull;
// The right order is KEY_LOW, KEY_MIDDLE, KEY_HIGH. Comparing low halves first would put KEY_LOW
// last, and a signed comparison would put KEY_HIGH first because it is negative.
constexpr uint64_t KEY_LOW = 0x00000001FFFFFFFFull;
constexpr uint64_t KEY_MIDDLE = 0x0000000200000000ull;

TEST_F(BookFileTest, SaveWritesTheFileByteForByte) {
    OpeningBook book;
    book.insert(KEY_HIGH, E2E4, 1, 100, 0);
    book.insert(KEY_HIGH, D2D4, 7, 42, 13);
    // Four different bytes in the game count make any swapped byte order show.
    book.insert(KEY_LOW, G1F3, 0x01020304, 50, 25);
    book.insert(KEY_MIDDLE, E7E5, 2, 0, 100);
    ASSERT_TRUE(book.save(path));

    Bytes expected = header(3);
    putPosition(expected, KEY_LOW, 1);
    putMove(expected, G1F3, 0x01020304, 50, 25);
    putPosition(expected, KEY_MIDDLE, 1);
    putMove(expected, E7E5, 2, 0, 100);
    putPosition(expected, KEY_HIGH, 2);
    putMove(expected, D2D4, 7, 42, 13); // most games first
    putMove(expected, E2E4, 1, 100, 0);
    // 12 + 36 + 40 = 88 bytes; this checks the helpers' record sizes before their output is used
    // as the measure.
    ASSERT_EQ(expected.size(), 12u + 3 * 12 + 4 * 10);
    EXPECT_EQ(readFile(), expected);
    // The literal start of the file, independent of the helpers above.
    const Bytes start = {'B',  'O',  'O',  'K',  0x01, 0x00, 0x01, 0x00, 0x03, 0x00,
                         0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
    EXPECT_TRUE(std::equal(start.begin(), start.end(), readFile().begin()));
}

TEST_F(BookFileTest, SaveThenLoadGivesEveryPositionInKeyOrderAndMovesByGames) {
    OpeningBook book;
    const uint64_t keys[] = {0x9000000000000001ull, 0x12ull, 0x8FFFFFFFFFFFFFFFull, 0x7ull,
                             0xABCDEF0123456789ull};
    // Steps of 7 modulo 11 give the five moves of a key five different counts, so sorting has no
    // ties. Key 0x12 gets 7, 3, 10, 6, 2 in insertion order, which must become 10, 7, 6, 3, 2.
    for (uint64_t key : keys)
        for (uint32_t m = 0; m < 5; ++m)
            book.insert(key, makeMoveWord(m, m + 8, PAWN), (m * 7 + uint32_t(key)) % 11, uint8_t(m),
                        uint8_t(m * 2));
    ASSERT_TRUE(book.save(path));

    OpeningBook loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.positions().size(), 5u);
    for (size_t i = 0; i < loaded.positions().size(); ++i) {
        const BookPosition& position = loaded.positions()[i];
        if (i > 0) {
            EXPECT_LT(loaded.positions()[i - 1].key, position.key);
        }
        // Comparing index by index works only after the save, which also reorders the moves inside
        // this table; insert leaves them in the order they came.
        const BookPosition* original = book.find(position.key);
        ASSERT_NE(original, nullptr);
        ASSERT_EQ(position.moveCount, 5u);
        for (uint32_t m = 0; m < position.moveCount; ++m) {
            if (m > 0) {
                EXPECT_GE(position.entries[m - 1].games, position.entries[m].games);
            }
            EXPECT_EQ(position.entries[m].move, original->entries[m].move);
            EXPECT_EQ(position.entries[m].games, original->entries[m].games);
            EXPECT_EQ(position.entries[m].whitePercent, original->entries[m].whitePercent);
            EXPECT_EQ(position.entries[m].blackPercent, original->entries[m].blackPercent);
        }
    }
    // The saved table itself stays sorted.
    EXPECT_EQ(book.positions().front().key, 0x7ull);
    EXPECT_EQ(book.positions().back().key, 0xABCDEF0123456789ull);
}

TEST(BookInsert, FirstCountsStayAndASeventeenthMoveIsDropped) {
    OpeningBook book;
    book.insert(5, E2E4, 10, 20, 30);
    book.insert(5, E2E4, 99, 1, 2);
    ASSERT_EQ(book.positions().size(), 1u);
    EXPECT_EQ(book.positions()[0].moveCount, 1u);
    EXPECT_EQ(book.positions()[0].entries[0].games, 10u);
    EXPECT_EQ(book.positions()[0].entries[0].whitePercent, 20);

    // E2E4 holds slot 0, so m = 1 to 15 fill slots 1 to 15 and m = 16 to 19 find the position
    // full. The last move kept goes from 15 to 63 - 15 = 48.
    for (int m = 1; m < 20; ++m) book.insert(5, makeMoveWord(m, 63 - m, KNIGHT), uint32_t(m), 0, 0);
    EXPECT_EQ(book.positions()[0].moveCount, 16u);
    EXPECT_EQ(book.positions()[0].entries[15].move, makeMoveWord(15, 48, KNIGHT));
    // Positions keep the order of their first insert.
    book.insert(3, E2E4, 1, 0, 0);
    book.insert(9, E2E4, 1, 0, 0);
    EXPECT_EQ(book.positions()[1].key, 3u);
    EXPECT_EQ(book.positions()[2].key, 9u);
}

// One file image and what loading it into an empty table must give. A failing case expects no
// positions, and firstMoves is then not looked at.
struct LoadCase {
    const char* name;
    Bytes bytes;
    bool loads;
    size_t positions;    // positions in the table afterwards
    uint32_t firstMoves; // moves of the first position, when there is one
};

// Shared by two tests: one loads every case into an empty table, the other loads the failing ones
// into a table that already holds a move.
std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases;
    cases.push_back({"header only", header(0), true, 0, 0});
    {
        Bytes b = header(2);
        putPosition(b, 11, 0); // a record without moves adds no position
        putPosition(b, 12, 1);
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"position without moves", b, true, 1, 1});
    }
    {
        Bytes b = header(1);
        putPosition(b, 11, 20);
        // The table keeps sixteen moves, but the load must still step over the last four records:
        // bytes left at the end would make it fail.
        for (uint32_t m = 0; m < 20; ++m) putMove(b, makeMoveWord(m, m + 16, PAWN), 20 - m, 0, 0);
        cases.push_back({"twenty moves", b, true, 1, 16});
    }
    {
        // The version field takes up its four bytes but its value does not decide whether the file
        // loads.
        Bytes b = header(1, 0xDEADBEEF);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"unknown version", b, true, 1, 1});
    }
    {
        Bytes b = header(2);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        // The second record merges into the first: E2E4 is already there and D2D4 is added, which
        // makes one position with two moves.
        putPosition(b, 11, 2);
        putMove(b, E2E4, 9, 0, 0); // the first counts stay
        putMove(b, D2D4, 1, 0, 0);
        cases.push_back({"key twice", b, true, 1, 2});
    }
    cases.push_back({"empty file", {}, false, 0, 0});
    // Eleven bytes, one short of a header.
    cases.push_back({"short header", Bytes{'B', 'O', 'O', 'K', 1, 0, 1, 0, 0, 0, 0}, false, 0, 0});
    {
        Bytes b = header(0);
        b[3] = 'X';
        cases.push_back({"wrong magic", b, false, 0, 0});
    }
    {
        Bytes b = header(0);
        b[0] = 'b'; // the magic is upper case
        cases.push_back({"lower-case magic", b, false, 0, 0});
    }
    {
        Bytes b = header(2);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        putPosition(b, 12, 2);
        putMove(b, D2D4, 3, 0, 0);
        // Six of the record's ten bytes remain. Position 11 was complete, yet it must not reach
        // the table either.
        b.resize(b.size() - 4); // cut inside the last move record
        cases.push_back({"truncated move record", b, false, 0, 0});
    }
    {
        Bytes b = header(2);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"fewer positions than counted", b, false, 0, 0});
    }
    {
        // The file is 34 bytes long, while the count claims over four billion records of at least
        // 12 bytes each.
        Bytes b = header(0xFFFFFFFF);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"huge position count", b, false, 0, 0});
    }
    {
        Bytes b = header(1);
        // Times 10 this stays huge even when cut to 32 bits, so a plain size check catches it; the
        // next case is the one that needs wider arithmetic.
        putPosition(b, 11, 0xFFFFFFFF);
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"huge move count", b, false, 0, 0});
    }
    {
        Bytes b = header(1);
        // 429496730 * 10 is 2^32 + 4. A 32-bit size check would ask for 4 bytes, find 10 and let
        // the count through.
        putPosition(b, 11, 0x1999999A); // times 10 wraps around to 4 in 32 bits
        putMove(b, E2E4, 3, 0, 0);
        cases.push_back({"move count that wraps", b, false, 0, 0});
    }
    {
        Bytes b = header(1);
        putPosition(b, 11, 1);
        putMove(b, E2E4, 3, 0, 0);
        // A single extra byte is enough: the records must end exactly where the file does.
        b.push_back(0);
        cases.push_back({"bytes after the last record", b, false, 0, 0});
    }
    return cases;
}

TEST_F(BookFileTest, LoadAcceptsWhatTheCountsDescribeAndNothingElse) {
    for (const LoadCase& c : loadCases()) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        // A new table for each case, because loading adds to what the table already holds.
        OpeningBook book;
        EXPECT_EQ(book.load(path), c.loads);
        // Fatal on a mismatch, so that the access to the first position below cannot run on an
        // empty table.
        ASSERT_EQ(book.positions().size(), c.positions);
        if (c.positions > 0) {
            EXPECT_EQ(book.positions()[0].moveCount, c.firstMoves);
        }
    }
}

TEST_F(BookFileTest, AFailedLoadLeavesTheTableAsItWas) {
    for (const LoadCase& c : loadCases()) {
        if (c.loads) continue;
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        OpeningBook book;
        // Key 11 is also the key in most of the damaged files, but with another move. A partly
        // merged load would show as a second move here or as a second position.
        book.insert(11, G1F3, 4, 1, 2);
        EXPECT_FALSE(book.load(path));
        ASSERT_EQ(book.positions().size(), 1u);
        EXPECT_EQ(book.positions()[0].moveCount, 1u);
        EXPECT_EQ(book.positions()[0].entries[0].games, 4u);
    }
    OpeningBook book;
    EXPECT_FALSE(book.load("no_such_book_file.bin"));
    EXPECT_TRUE(book.empty());
}

TEST_F(BookFileTest, KeepsTheFirstCountsOfAMoveTheFileRepeats) {
    Bytes b = header(2);
    putPosition(b, 11, 1);
    putMove(b, E2E4, 3, 10, 20);
    putPosition(b, 11, 2);
    // More games than the first record, so counts that were replaced (9) or added up (12) would
    // both differ from the expected 3.
    putMove(b, E2E4, 9, 0, 0);
    putMove(b, D2D4, 1, 0, 0);
    writeFile(b);
    OpeningBook book;
    ASSERT_TRUE(book.load(path));
    const BookPosition& position = book.positions()[0];
    EXPECT_EQ(position.entries[0].move, E2E4);
    EXPECT_EQ(position.entries[0].games, 3u);
    EXPECT_EQ(position.entries[0].whitePercent, 10);
    EXPECT_EQ(position.entries[1].move, D2D4);
}

TEST_F(BookFileTest, LoadingTheSameFileTwiceChangesNothing) {
    Bytes b = header(2);
    putPosition(b, 11, 2);
    putMove(b, E2E4, 3, 10, 20);
    putMove(b, D2D4, 2, 0, 0);
    putPosition(b, 12, 1);
    putMove(b, G1F3, 1, 0, 0);
    writeFile(b);
    OpeningBook book;
    ASSERT_TRUE(book.load(path));
    // Loading merges, and here every key and move is already present, so neither the positions nor
    // their moves may grow.
    ASSERT_TRUE(book.load(path));
    ASSERT_EQ(book.positions().size(), 2u);
    EXPECT_EQ(book.positions()[0].moveCount, 2u);
    EXPECT_EQ(book.positions()[1].moveCount, 1u);
    // Saving it again writes the very same bytes.
    const Bytes original = readFile();
    // The original bytes are read first because this overwrites the same path. They can match only
    // because the file was written in saved order: key 11 before 12, and 3 games before 2.
    ASSERT_TRUE(book.save(path));
    EXPECT_EQ(readFile(), original);
}

TEST_F(BookFileTest, SaveFailsWhenTheFileCannotBeCreated) {
    OpeningBook book;
    book.insert(1, E2E4, 1, 0, 0);
    // Opening a file for writing does not create missing folders, so the save has nowhere to write
    // and must report it.
    EXPECT_FALSE(book.save("no_such_directory/book.bin"));
}

} // namespace
