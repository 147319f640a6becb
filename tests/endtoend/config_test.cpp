// tarvok.ini as the real program reads it: the book switch and file name, end to end.
#include <gtest/gtest.h>

#include "engine/chessboard.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "support/a4book.h"
#include "support/enginepipe.h"

namespace {
// Plays the program's first move in a scratch directory that holds a small book file and, for all
// but one case, a tarvok.ini. Each case runs once per protocol with a new process. Two signs must
// agree: the move is the book's a2a4 exactly when the book is expected to be used, and search
// output appears exactly when it is not.
struct BookCase {
    const char* name;
    const char* ini; // nullptr: no configuration file
    const char* bookName;
    bool fromBook;
};

TEST(Configuration, BookSwitchAndFile) {
    // A book file exists in every case, so a miss comes from the settings: with
    // BookFile=nowhere.bin the default file lies there unused, and Book=2 does not count as on.
    const BookCase cases[] = {
        {"no file", nullptr, "tarvokopenbook.bin", false},
        {"book on, default file", "[Engine]\nHash=4\nBook=1\n", "tarvokopenbook.bin", true},
        {"book on, named file", "[Engine]\nHash=4\nBook=1\nBookFile=other.bin\n", "other.bin",
         true},
        {"book on, other name", "[Engine]\nHash=4\nBook=1\nBookFile=nowhere.bin\n",
         "tarvokopenbook.bin", false},
        {"book 2", "[Engine]\nHash=4\nBook=2\n", "tarvokopenbook.bin", false},
    };
    for (const BookCase& c : cases) {
        ScratchDir dir;
        writeA4Book(dir, c.bookName);
        if (c.ini) dir.write("tarvok.ini", c.ini);
        for (const char* protocol : {"uci", "xboard"}) {
            EnginePipe engine;
            ASSERT_TRUE(engine.start({tarvokBinary()}, dir.path()));
            bool uci = std::string(protocol) == "uci";
            engine.send(protocol);
            // The depth limit of 2 keeps the cases that do search short.
            engine.send(uci ? "position startpos" : "sd 2");
            engine.send(uci ? "go depth 2" : "go");
            std::vector<std::string> seen;
            std::optional<std::string> move =
                engine.readUntilPrefix(uci ? "bestmove " : "move ", 20000, &seen);
            ASSERT_TRUE(move) << c.name << " " << protocol;
            bool searched = false;
            // Thinking output is an info line other than info string in UCI, and a line starting
            // with the depth digit in xboard.
            for (const std::string& line : seen)
                searched |= (line.rfind("info ", 0) == 0 && line.rfind("info string ", 0) != 0) ||
                            (!uci && std::isdigit(line[0]));
            std::string played = move->substr(move->find(' ') + 1);
            EXPECT_EQ(played == "a2a4", c.fromBook) << c.name << " " << protocol;
            EXPECT_EQ(searched, !c.fromBook) << c.name << " " << protocol;
            engine.send("quit");
            EXPECT_EQ(engine.waitExit(60000), 1);
        }
    }
}
} // namespace
