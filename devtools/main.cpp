// tarvok-tools: developer and tester commands on top of the engine core.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "commands.h"

namespace {
struct Subcommand {
    const char* name;
    // Gets the arguments after the subcommand's name; its result becomes the exit status of the
    // program.
    int (*run)(int argc, char** argv);
};

// A new subcommand needs an entry here to be reachable, and its own line in printUsage, which is
// not generated from this table.
constexpr Subcommand subcommands[] = {
    {"eval", evalCommand},     {"key", keyCommand},     {"see", seeCommand},
    {"order", orderCommand},   {"bench", benchCommand}, {"book", bookCommand},
    {"syzygy", syzygyCommand},
};
} // namespace

namespace {
// The stream is a parameter because requested help goes to stdout while usage errors go to stderr.
void printUsage(std::FILE* out) {
    std::fputs("usage: tarvok-tools COMMAND [ARGS]\n"
               "  eval \"<FEN>\"             static evaluation with its terms\n"
               "  key \"<FEN>\" [MOVE ...]   Zobrist key after the coordinate moves\n"
               "  see \"<FEN>\" MOVE         exchange value of a move\n"
               "  order \"<FEN>\"            the move list as the main search orders it\n"
               "  bench [DEPTH] [--syzygy PATH]  fixed-depth search of the bench positions\n"
               "  book build PGN BOOK [--plies N] [--min-games M]\n"
               "  book show BOOK [FEN]\n"
               "  syzygy PATH              the tables' result of each FEN line read\n"
               "  help                     this text\n",
               out);
}
} // namespace

int usage() {
    printUsage(stderr);
    return 2;
}

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    // Asked for, the usage is the answer rather than an error.
    for (const char* help : {"help", "--help", "-h"})
        if (std::strcmp(argv[1], help) == 0) {
            printUsage(stdout);
            return 0;
        }
    // Skips the program and subcommand names: for "tarvok-tools key FEN e2e4", keyCommand gets
    // argc 2 with the FEN at argv[0]. An unknown name matches no entry and ends in the usage error
    // below.
    for (const Subcommand& command : subcommands)
        if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
    return usage();
}
