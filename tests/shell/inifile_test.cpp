// The configuration reader: what a value reads as, and that anything missing gives the default.
#include <gtest/gtest.h>

#include "shell/inifile.h"
#include "support/enginepipe.h"

namespace {
// Table-driven checks of IniFile, plus one test for its text length limit. Each row's content goes
// into a fresh scratch directory, and a single IniFile then reads the same key both as a number
// and as text, so a row pins down how the two readings differ. The row's name labels the case in
// test names and failure messages.
struct IniCase {
    const char* name;
    const char* content; // nullptr: no file at all
    const char* section;
    const char* key;
    int intValue;          // expected readInt with default -7
    const char* textValue; // expected readText with default "DEF"
};

// The two defaults apply under different conditions: "Hash=" gives -7 as a number but an empty
// text, while "Hash=big" gives 0 and "big", since the key has a value there.
const IniCase iniCases[] = {
    {"no file", nullptr, "Engine", "Hash", -7, "DEF"},
    {"empty file", "", "Engine", "Hash", -7, "DEF"},
    {"plain", "[Engine]\nHash=64\n", "Engine", "Hash", 64, "64"},
    {"blanks around =", "[Engine]\n  Hash   =   32  \n", "Engine", "Hash", 32, "32"},
    {"names ignore case", "[engine]\nhash=16\n", "Engine", "Hash", 16, "16"},
    {"other section", "[Other]\nHash=16\n[Engine]\nBook=1\n", "Engine", "Hash", -7, "DEF"},
    {"section after the key", "Hash=5\n[Engine]\n", "Engine", "Hash", -7, "DEF"},
    {"semicolon comment", "[Engine]\n;Hash=16\n", "Engine", "Hash", -7, "DEF"},
    {"hash comment", "[Engine]\n# Hash=16\nHash=8\n", "Engine", "Hash", 8, "8"},
    {"first of two", "[Engine]\nHash=8\nHash=9\n", "Engine", "Hash", 8, "8"},
    {"windows line ends", "[Engine]\r\nHash=24\r\n", "Engine", "Hash", 24, "24"},
    {"empty value", "[Engine]\nHash=\n", "Engine", "Hash", -7, ""},
    {"negative", "[Engine]\nHash=-3\n", "Engine", "Hash", -3, "-3"},
    {"digits then text", "[Engine]\nHash=12MB\n", "Engine", "Hash", 12, "12MB"},
    {"no digits", "[Engine]\nHash=big\n", "Engine", "Hash", 0, "big"},
    {"beyond int", "[Engine]\nHash=99999999999\n", "Engine", "Hash", 2147483647, "99999999999"},
    {"line without =", "[Engine]\nHash\nBook=1\n", "Engine", "Hash", -7, "DEF"},
    {"quoted text", "[Engine]\nBookFile=\"my book.bin\"\n", "Engine", "BookFile", 0, "my book.bin"},
    {"blank in text", "[Engine]\nBookFile = books/a b.bin \n", "Engine", "BookFile", 0,
     "books/a b.bin"},
    {"section with blanks", "[ Engine ]\nBook=2\n", "Engine", "Book", 2, "2"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of IniCase;
// otherwise failures show the struct's raw bytes.
void PrintTo(const IniCase& c, std::ostream* out) {
    *out << c.name;
}

class IniFileTest : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniFileTest, ReadsValueOrDefault) {
    const IniCase& c = GetParam();
    ScratchDir dir;
    // An empty string still creates an empty file; only nullptr leads to a path that was never
    // written.
    std::string file = c.content ? dir.write("tarvok.ini", c.content) : dir.path() + "/none.ini";
    IniFile ini(file);
    EXPECT_EQ(ini.readInt(c.section, c.key, -7), c.intValue);
    EXPECT_EQ(ini.readText(c.section, c.key, "DEF"), c.textValue);
}

// GoogleTest accepts only letters, digits and underscores here, and names must stay unique after
// the replacement: "blanks around =" becomes "blanks_around__".
std::string caseName(const ::testing::TestParamInfo<IniCase>& param) {
    std::string name = param.param.name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, IniFileTest, ::testing::ValuesIn(iniCases), caseName);

TEST(IniFile, TextIsCutTo255Characters) {
    ScratchDir dir;
    std::string longName(400, 'b');
    IniFile ini(dir.write("tarvok.ini", "[Engine]\nBookFile=" + longName + "\n"));
    EXPECT_EQ(ini.readText("Engine", "BookFile", ""), std::string(255, 'b'));
    // The limit holds for a returned default too: 300 characters come back as 255.
    EXPECT_EQ(ini.readText("Engine", "Missing", std::string(300, 'd')), std::string(255, 'd'));
}
} // namespace
