// tarvok-tools book: build an opening book file from a PGN collection, and show what a book
// file holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "board/movetext.h"
#include "board/zobrist.h"
#include "book/bookbuilder.h"
#include "commands.h"
#include "engine/chessboard.h"
#include "engine/silentengine.h"

namespace {

// Lines of 20 half-moves reach every position the engine asks the book about (it asks while
// the game has fewer than 20 moves); a move needs 3 games so that one game's whim, or a
// single blunder, does not make it into the book.
constexpr int DEFAULT_PLIES = 20;
constexpr int DEFAULT_MIN_GAMES = 3;
// Files above this size get a progress line on stderr.
constexpr uint64_t PROGRESS_FILE_BYTES = 4u << 20;

// Accepts text only if strtol consumes all of it and the number lies in low..high, so "20x" and an
// empty argument fail. A number too large for long comes back clamped to the limit of long, which
// the range check then rejects for the bounds used here. On failure value keeps what it held, so a
// default survives.
bool readNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    value = int(number);
    return true;
}

// Takes the PGN path, the book path and then options in pairs. Argument errors and an unreadable
// PGN return 2, a failed build returns 1.
int buildCommand(int argc, char** argv) {
    if (argc < 2) return usage();
    int plies = DEFAULT_PLIES, minGames = DEFAULT_MIN_GAMES;
    for (int i = 2; i < argc; i += 2) {
        const bool hasValue = i + 1 < argc;
        // The value is checked inside the condition, so a missing or out-of-range value falls
        // through to the same error as an unknown option. When an option is repeated, the last one
        // wins.
        if (std::strcmp(argv[i], "--plies") == 0 && hasValue &&
            readNumber(argv[i + 1], 1, OPENING_LINE_MAX_MOVES, plies))
            continue;
        if (std::strcmp(argv[i], "--min-games") == 0 && hasValue &&
            readNumber(argv[i + 1], 1, 1 << 30, minGames))
            continue;
        std::fprintf(stderr, "book build: bad option %s (--plies 1..%d, --min-games 1 or more)\n",
                     argv[i], OPENING_LINE_MAX_MOVES);
        return 2;
    }

    // A folder opens like a file and fails only at the first read: read one byte to tell.
    std::FILE* games = std::fopen(argv[0], "rb");
    // The comma expression discards the byte and keeps only the stream's error state. An empty
    // file therefore counts as readable: it hits end of file, which is not an error.
    const bool readable = games != nullptr && (std::fgetc(games), !std::ferror(games));
    if (games != nullptr) std::fclose(games);
    if (!readable) {
        std::fprintf(stderr, "book build: cannot read %s\n", argv[0]);
        return 2;
    }
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    BookBuildReport report;
    bool showedProgress = false;
    // Runs while buildBook works and captures locals by reference, so it must not be called after
    // this function returns. For small files it leaves before setting the flag, and no stray
    // newline follows.
    report.onProgress = [&](const BookBuildReport& now) {
        if (now.fileBytes < PROGRESS_FILE_BYTES) return;
        // The carriage return makes each report overwrite the last one. The size check above also
        // rules out a division by zero; 3 MiB read of 12 MiB shows 25%.
        std::fprintf(stderr, "\rreading %s: %3d%%, %llu games", argv[0],
                     int(now.bytesRead * 100 / now.fileBytes), (unsigned long long)now.gamesRead);
        showedProgress = true;
    };
    const bool built = engine->buildBook(argv[0], argv[1], plies, minGames, &report);
    if (showedProgress) std::fputc('\n', stderr);
    if (!built) {
        std::fprintf(stderr, "book build: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%llu games read, %llu recorded, %llu of %llu lines kept (%d half-moves, at "
                "least %d games), %llu positions and %llu moves written to %s\n",
                (unsigned long long)report.gamesRead, (unsigned long long)report.gamesRecorded,
                (unsigned long long)report.linesKept, (unsigned long long)report.lines, plies,
                minGames, (unsigned long long)report.positions, (unsigned long long)report.moves,
                argv[1]);
    if (report.gamesOfOtherVariants > 0)
        std::printf("%llu games of other variants than standard chess skipped\n",
                    (unsigned long long)report.gamesOfOtherVariants);
    if (report.linesUnreadable > 0)
        std::printf("%llu kept lines stop early at a move that cannot be played\n",
                    (unsigned long long)report.linesUnreadable);
    return 0;
}

// Prints the key as 16 hex digits, hence the 17-byte buffer with its terminator, then one line per
// move. The move buffer holds two squares, a promotion letter and the terminator.
void showPosition(const BookPosition& position) {
    char key[17];
    keyToHex(position.key, key);
    std::printf("%s\n", key);
    for (uint32_t i = 0; i < position.moveCount; ++i) {
        const BookEntry& entry = position.entries[i];
        char move[6];
        moveToCoordinate(entry.move, move);
        std::printf("  %-5s  games %u  white %u%%  black %u%%\n", move, entry.games,
                    entry.whitePercent, entry.blackPercent);
    }
}

// Without a FEN it lists the whole book, with one only the position whose key matches.
int showCommand(int argc, char** argv) {
    if (argc < 1 || argc > 2) return usage();
    uint32_t version = 0;
    // The version is read straight from bytes 4 to 7, lowest byte first, so 01 02 00 00 gives
    // 0x00000201. A file that cannot be opened or is shorter than 8 bytes leaves it 0; whether the
    // book is usable is decided by load below.
    if (std::FILE* file = std::fopen(argv[0], "rb")) {
        unsigned char head[8] = {};
        if (std::fread(head, 1, 8, file) == 8)
            version = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                      uint32_t(head[7]) << 24;
        std::fclose(file);
    }
    OpeningBook book;
    if (!book.load(argv[0])) {
        std::fprintf(stderr, "book show: %s is not a readable book file\n", argv[0]);
        return 1;
    }
    // A bad FEN is an argument error: refused before anything is printed.
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    if (argc == 2 && !setupOrComplain(*engine, argv[1])) return 2;
    uint64_t moves = 0;
    for (const BookPosition& position : book.positions()) moves += position.moveCount;
    std::printf("%s: version 0x%08x, %zu positions, %llu moves\n", argv[0], version,
                book.positions().size(), (unsigned long long)moves);
    if (argc == 1) {
        for (const BookPosition& position : book.positions()) showPosition(position);
        return 0;
    }

    // Reached only with a FEN, so the engine's key is that of the requested position.
    if (const std::optional<BookPosition> position = book.find(engine->board.hashKey)) {
        showPosition(*position);
    } else {
        // A position missing from the book is a valid answer: its key is printed and the status
        // stays 0.
        char key[17];
        keyToHex(engine->board.hashKey, key);
        std::printf("%s not in the book\n", key);
    }
    return 0;
}

} // namespace

// Drops the word build or show before passing the arguments on, so both handlers find their first
// file at argv[0]. The argc checks keep argv[0] from being read when nothing follows book.
int bookCommand(int argc, char** argv) {
    if (argc >= 1 && std::strcmp(argv[0], "build") == 0) return buildCommand(argc - 1, argv + 1);
    if (argc >= 1 && std::strcmp(argv[0], "show") == 0) return showCommand(argc - 1, argv + 1);
    return usage();
}
