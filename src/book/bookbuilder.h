// Building an opening book from a PGN game collection: every game long enough contributes its
// beginnings (its first move, its first two moves, ... up to a fixed number of half-moves),
// each counted with the game's result; the beginnings enough games share are replayed from
// the start position into the book.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/boardstate.h"
#include "book/openingbook.h"

constexpr int OPENING_LINE_MAX_MOVES = 32;
constexpr int SAN_TEXT_MAX = 15;
constexpr uint32_t NO_LINE = 0xffffffffu;

// One beginning of a game. A line of k moves is the line of its first k - 1 moves (`parent`,
// which always comes earlier in the table) followed by one more move text, so the table is a
// tree of lines and each line's moves are read by walking up to its first move.
struct OpeningLine {
    uint32_t parent = NO_LINE;        // NO_LINE for a line of one move
    char move[SAN_TEXT_MAX + 1] = {}; // the last move, exactly as written (check sign kept)
    uint32_t moveCount = 0;
    uint32_t games = 0;
    uint32_t blackWins = 0;
    uint32_t whiteWins = 0;
    uint32_t draws = 0;
};

// The lines in the order in which they were first met.
using OpeningLineTable = std::vector<OpeningLine>;

// The move texts of line `index`, first move first.
std::vector<std::string> lineMoves(const OpeningLineTable& lines, uint32_t index);

// What a book build read and wrote, and a progress report for long files.
struct BookBuildReport {
    uint64_t fileBytes = 0;            // size of the PGN file
    uint64_t bytesRead = 0;            // how far reading has come
    uint64_t gamesRead = 0;            // games met (a result token or a new tag section ends one)
    uint64_t gamesRecorded = 0;        // games that reached the line length
    uint64_t gamesSkipped = 0;         // games set up from a FEN, which cannot start a line
    uint64_t gamesOfOtherVariants = 0; // games whose Variant tag is not standard chess
    uint64_t lines = 0;                // distinct beginnings
    uint64_t linesKept = 0;            // beginnings with enough games
    uint64_t linesUnreadable = 0;      // kept lines cut short at a move that is not legal there
    uint64_t positions = 0;            // positions in the saved book
    uint64_t moves = 0;                // moves in the saved book
    // Called every few thousand games while reading, and once at the end of the file.
    std::function<void(const BookBuildReport&)> onProgress;
};

// Reads the PGN file and adds every beginning of up to `plies` half-moves of each game that
// has that many to `lines` (a line met again counts the game once more). False when the file
// cannot be opened.
bool collectOpeningLines(const std::string& pgnFile, int plies, OpeningLineTable& lines,
                         BookBuildReport* report = nullptr);

// Replays the lines with enough games (at least minGames, and never fewer than one) from the
// position on the board, depth first, adds each line's last move with its counts to the book
// and saves it. A line stops at the first move that cannot be read or played where it stands.
// The board comes back as it was. False when the book file cannot be written.
bool buildBookFromLines(BoardState& board, const OpeningLineTable& lines, int minGames,
                        OpeningBook& book, const std::string& bookFile, BookBuildReport& counts);
