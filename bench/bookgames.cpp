// Writes a reproducible PGN collection for the book benchmark: GAMES games of legal moves.
// With a seed collection each game first follows the beginning of one of its games for a
// random number of half-moves (so that lines are shared the way real openings share them),
// then goes on with random legal moves. Movetext carries move numbers, check signs and now and
// then a comment or an annotation glyph, as engine-played collections do.
//
//   bookgames GAMES SEED-NUMBER [SEED.pgn] > games.pgn
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board/makemove.h"
#include "board/movetext.h"
#include "book/bookbuilder.h"
#include "engine/silentengine.h"
#include "movegen/attackqueries.h"

namespace {

constexpr int SEED_PLIES = 16;
constexpr int GAME_PLIES = 60;

// The legal moves of the engine's position.
int legalMoves(SilentEngine& engine, MoveEntry* out) {
    engine.generateRootMoves();
    int count = 0;
    for (uint32_t i = 0; i < engine.rootMoveCount; ++i) {
        const Move move = engine.rootMoves[i].move;
        const bool legal = makeMove(engine.board, move) != 0;
        unmakeMove(engine.board, move);
        if (legal) out[count++] = engine.rootMoves[i];
    }
    return count;
}

std::vector<std::vector<std::string>> seedLines(const char* pgn) {
    std::vector<std::vector<std::string>> seeds;
    OpeningLineTable lines;
    if (!pgn || !collectOpeningLines(pgn, SEED_PLIES, lines)) return seeds;
    for (uint32_t i = 0; i < lines.size(); ++i)
        if (lines[i].moveCount == SEED_PLIES) seeds.push_back(lineMoves(lines, i));
    return seeds;
}

void writeGame(SilentEngine& engine, int number, std::mt19937& random,
               const std::vector<std::string>* seed, int seedPlies) {
    static const char* const results[] = {"1-0", "1-0", "1/2-1/2", "0-1", "1/2-1/2"};
    const char* result = results[random() % 5];
    std::printf("[Event \"book bench\"]\n[Site \"generated\"]\n[Date \"2026.01.01\"]\n"
                "[Round \"%d\"]\n[White \"one\"]\n[Black \"two\"]\n[Result \"%s\"]\n\n",
                number, result);
    engine.newGame();
    std::string text, line;
    MoveEntry moves[MAX_MOVES];
    for (int ply = 0; ply < GAME_PLIES; ++ply) {
        const int count = legalMoves(engine, moves);
        if (count == 0) break;
        Move move = NO_MOVE;
        if (seed && ply < seedPlies) {
            if (!engine.parseSan((*seed)[size_t(ply)].c_str(), move)) move = NO_MOVE;
        }
        if (move == NO_MOVE) move = moves[random() % unsigned(count)].move;
        char san[16];
        moveToSan(move, san, moves, count);
        makeMove(engine.board, move);
        std::string token = ply % 2 == 0 ? std::to_string(ply / 2 + 1) + ". " : "";
        token += san;
        if (isInCheck(engine.board)) token += legalMoves(engine, moves) == 0 ? "#" : "+";
        if (random() % 16 == 0) token += " {" + std::to_string(int(random() % 200) - 100) + "}";
        if (random() % 64 == 0) token += " $" + std::to_string(random() % 20);
        if (line.size() + token.size() + 1 > 79) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + token;
    }
    text += line + " " + result + "\n\n";
    std::fputs(text.c_str(), stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: bookgames GAMES SEED-NUMBER [SEED.pgn]\n", stderr);
        return 2;
    }
    const int games = std::atoi(argv[1]);
    std::mt19937 random(unsigned(std::strtoul(argv[2], nullptr, 10)));
    const std::vector<std::vector<std::string>> seeds = seedLines(argc > 3 ? argv[3] : nullptr);
    std::unique_ptr<SilentEngine> engine = makeSilentEngine();
    engine->board.ensureUndoRoom(GAME_PLIES + 8);
    for (int n = 1; n <= games; ++n) {
        const std::vector<std::string>* seed =
            seeds.empty() ? nullptr : &seeds[random() % seeds.size()];
        writeGame(*engine, n, random, seed, int(random() % (SEED_PLIES + 1)));
    }
    return 0;
}
