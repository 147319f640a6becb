// The debug log as a user sends it in: the real program, named by the UCI option or by
// tarvok.ini, with every line read and written in order, its direction and a time that never
// goes back; appended to, switched and ended while the program runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/enginepipe.h"

namespace {

struct LoggedLine {
    long long ms;
    std::string text; // ">> line" or "<< line"
};

// The log's lines after `skip` lines written before it was opened; an entry with ms -1 for a
// line that is not "MS >> TEXT" or "MS << TEXT".
std::vector<LoggedLine> readLog(const std::string& file, size_t skip = 0) {
    std::ifstream in(file);
    std::vector<LoggedLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (skip > 0) {
            --skip;
            continue;
        }
        const size_t blank = line.find(' ');
        const std::string direction = blank == std::string::npos ? "" : line.substr(blank + 1, 3);
        if (blank == 0 || blank == std::string::npos ||
            line.find_first_not_of("0123456789") != blank ||
            (direction != ">> " && direction != "<< "))
            lines.push_back({-1, line});
        else
            lines.push_back({std::atoll(line.c_str()), line.substr(blank + 1)});
    }
    return lines;
}

std::vector<std::string> textsOf(const std::vector<LoggedLine>& lines) {
    std::vector<std::string> texts;
    for (const LoggedLine& line : lines) texts.push_back(line.text);
    return texts;
}

void expectTimesInOrder(const std::vector<LoggedLine>& lines) {
    long long last = 0;
    for (const LoggedLine& line : lines) {
        EXPECT_GE(line.ms, last) << line.text;
        last = line.ms;
    }
}

// Sends a line and expects it in the log.
void sendLogged(EnginePipe& engine, const std::string& line, std::vector<std::string>& log) {
    engine.send(line);
    log.push_back(">> " + line);
}
// Reads up to the line starting with `prefix` and expects every line read in the log.
void readLogged(EnginePipe& engine, const std::string& prefix, std::vector<std::string>& log) {
    std::vector<std::string> seen;
    ASSERT_TRUE(engine.readUntilPrefix(prefix, 30000, &seen)) << prefix;
    for (const std::string& line : seen) log.push_back("<< " + line);
}

TEST(DebugLog, UciOptionLogsBothDirectionsAndCanBeSwitchedAndEnded) {
    ScratchDir dir;
    dir.write("tarvok.ini", "[Engine]\nHash=1\n");
    const std::string first = dir.write("debug log.txt", "kept from before\n");
    const std::string second = dir.track("second.txt");
    const std::string unopenable = dir.path() + "/no such folder/x.log";
    EnginePipe engine;
    ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
    engine.send("uci");
    ASSERT_TRUE(engine.readUntilPrefix("uciok", 60000));

    std::vector<std::string> firstLog, secondLog;
    engine.send("setoption name Debug Log File value " + first); // read before the log opens
    sendLogged(engine, "isready", firstLog);
    readLogged(engine, "readyok", firstLog);
    sendLogged(engine, "position startpos moves e2e4", firstLog);
    sendLogged(engine, "go depth 3", firstLog);
    readLogged(engine, "bestmove ", firstLog);
    sendLogged(engine, "setoption name Debug Log File value " + second, firstLog);
    sendLogged(engine, "isready", secondLog);
    readLogged(engine, "readyok", secondLog);
    sendLogged(engine, "setoption name Debug Log File value <empty>", secondLog);
    engine.send("isready");
    ASSERT_TRUE(engine.readUntilPrefix("readyok", 60000));
    engine.send("setoption name Debug Log File value " + unopenable);
    EXPECT_TRUE(engine.readUntilPrefix(
        "info string Debug Log File " + unopenable + " cannot be opened: no log", 60000));
    engine.send("quit");
    EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);

    std::ifstream kept(first);
    std::string firstLine;
    std::getline(kept, firstLine);
    EXPECT_EQ(firstLine, "kept from before"); // appended to, not overwritten
    const std::vector<LoggedLine> firstRead = readLog(first, 1);
    const std::vector<LoggedLine> secondRead = readLog(second);
    EXPECT_EQ(textsOf(firstRead), firstLog);
    EXPECT_EQ(textsOf(secondRead), secondLog);
    std::vector<LoggedLine> both = firstRead;
    both.insert(both.end(), secondRead.begin(), secondRead.end());
    expectTimesInOrder(both);
}

// xboard has no options: tarvok.ini names the log, which then starts with the program, before
// the first line is read.
TEST(DebugLog, TarvokIniLogsAnXboardSessionWhole) {
    ScratchDir dir;
    const std::string log = dir.track("xboard log.txt");
    dir.write("tarvok.ini", "[Engine]\nHash=1\nDebugLogFile=" + log + "\n");
    EnginePipe engine;
    ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
    std::vector<std::string> expected;
    readLogged(engine, "Tarvok ", expected); // the banner comes before any line is read
    sendLogged(engine, "xboard", expected);
    readLogged(engine, "feature ", expected);
    for (const char* line : {"new", "sd 3", "go"}) sendLogged(engine, line, expected);
    readLogged(engine, "move ", expected);
    sendLogged(engine, "quit", expected);
    EXPECT_NE(engine.waitExit(60000), EnginePipe::NOT_EXITED);

    const std::vector<LoggedLine> read = readLog(log);
    EXPECT_EQ(textsOf(read), expected);
    expectTimesInOrder(read);
}

} // namespace
