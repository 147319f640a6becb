#include "search/tablebase.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

#include "movegen/attackqueries.h"
#include "search/hashtable.h"
#include "tbprobe.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
#else
constexpr char PATH_SEPARATOR = ':';
#endif

// Fathom keeps one set of tables per process; what Tarvok knows of it is kept beside it, the
// one piece of state of this kind, changed only while no search runs.
struct ProcessTables {
    bool fathomHasPath = false; // Fathom holds a path, and maybe mapped tables of it
    int pieces = 0;             // 0: probe nothing, whatever Fathom holds
    std::string path;           // the path of the last load, and what it found
    TablebaseLoad load;
};
ProcessTables& processTables() {
    static ProcessTables tables;
    return tables;
}

std::vector<std::string> splitFolders(const std::string& path) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(PATH_SEPARATOR, start);
        if (end == std::string::npos) end = path.size();
        if (end > start) folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

// A table's name: both kings, the other pieces (QRBNP), a 'v' between the sides.
int piecesOfTableName(const std::string& stem) {
    if (stem.size() < 3 || stem[0] != 'K') return 0;
    int pieces = 0, sides = 0;
    for (size_t i = 0; i < stem.size(); ++i) {
        const char c = stem[i];
        if (c == 'v') {
            if (++sides > 1 || i + 1 >= stem.size() || stem[i + 1] != 'K') return 0;
        } else if (c == 'K' || c == 'Q' || c == 'R' || c == 'B' || c == 'N' || c == 'P') {
            ++pieces;
        } else {
            return 0;
        }
    }
    return sides == 1 && pieces <= 7 ? pieces : 0;
}

// The win/draw/loss files of the folders, each name once (the first folder that has it is
// the one Fathom reads); false in `readable` for a folder that cannot be listed.
int countTables(const std::vector<std::string>& folders, bool& readable) {
    std::set<std::string> names;
    readable = true;
    for (const std::string& folder : folders) {
        std::error_code error;
        std::filesystem::directory_iterator entries(folder, error);
        if (error) {
            readable = false;
            continue;
        }
        for (const auto& entry : entries) {
            const std::filesystem::path file = entry.path();
            if (file.extension() != ".rtbw") continue;
            const std::string stem = file.stem().string();
            if (piecesOfTableName(stem) > 0) names.insert(stem);
        }
    }
    return int(names.size());
}

// A new path for Fathom. Replacing a path whose tables were mapped makes this version print
// "munmap: Success" on standard error for every table it unmaps (it reports the success of the
// call as a failure); standard error is closed for the call, nothing else can be said there.
void initialiseFathom(const std::string& path) {
#ifndef _WIN32
    const bool silence = processTables().fathomHasPath;
    int saved = -1;
    if (silence) {
        std::fflush(stderr);
        saved = dup(2);
        const int nowhere = open("/dev/null", O_WRONLY);
        if (saved >= 0 && nowhere >= 0) dup2(nowhere, 2);
        if (nowhere >= 0) close(nowhere);
    }
#endif
    tb_init(path.c_str());
    processTables().fathomHasPath = true;
#ifndef _WIN32
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
#endif
}

struct FathomPosition {
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
    unsigned ep;
    bool whiteToMove;
};

FathomPosition fathomPosition(const BoardState& board) {
    auto both = [&board](int type) {
        return board.bbPiece[WHITE][type] | board.bbPiece[BLACK][type];
    };
    FathomPosition p{};
    p.white = board.bbColorPiece[WHITE];
    p.black = board.bbColorPiece[BLACK];
    p.kings = both(KING);
    p.queens = both(QUEEN);
    p.rooks = both(ROOK);
    p.bishops = both(BISHOP);
    p.knights = both(KNIGHT);
    p.pawns = both(PAWN);
    p.whiteToMove = board.sideToMove == WHITE;
    // The square the capturing pawn moves to, behind the pawn that just made its double step.
    if (board.epFile != 0) p.ep = unsigned(squareOf(board.epFile - 1, p.whiteToMove ? 5 : 2));
    return p;
}

// What the tables may be asked about: few enough pieces, no castling right, one king a side,
// and the side that has just moved not in check (a position no game reaches, which this
// version of Fathom cannot take: it would capture the king and lose its way).
bool inTablesReach(const BoardState& board) {
    const int pieces = processTables().pieces;
    if (pieces == 0 || board.castleRights != 0 || popCount(board.bbAllPiece) > pieces) return false;
    const int mover = board.sideToMove ^ 1;
    return popCount(board.bbPiece[WHITE][KING]) == 1 && popCount(board.bbPiece[BLACK][KING]) == 1 &&
           !isSquareAttacked(board, board.kingSquare[mover], board.sideToMove);
}

// Fathom's promotion codes: 1 queen, 2 rook, 3 bishop, 4 knight.
int promotionOf(unsigned fathomPromotes) {
    return fathomPromotes == TB_PROMOTES_NONE ? NO_PIECE : QUEEN + 1 - int(fathomPromotes);
}

Move legalMoveOf(TbMove move, const Move* legal, uint32_t legalCount) {
    const int from = int(TB_MOVE_FROM(move));
    const int to = int(TB_MOVE_TO(move));
    const int promotion = promotionOf(TB_MOVE_PROMOTES(move));
    for (uint32_t i = 0; i < legalCount; ++i)
        if (moveFrom(legal[i]) == from && moveTo(legal[i]) == to &&
            movePromotion(legal[i]) == promotion)
            return legal[i];
    return NO_MOVE;
}

// Fathom scores a sure win as the least mate score of its scale; Tarvok's scale has a band of
// its own for it, below the mates.
int reportedRootScore(int32_t fathomScore) {
    constexpr int FATHOM_WIN = TB_VALUE_MATE - TB_MAX_MATE_PLY - 1;
    if (fathomScore >= FATHOM_WIN) return TB_WIN_SCORE;
    if (fathomScore <= -FATHOM_WIN) return -TB_WIN_SCORE;
    return int(fathomScore);
}
TablebaseLoad readTablebases(const std::string& path);
} // namespace

TablebaseLoad loadTablebases(const std::string& path) {
    ProcessTables& tables = processTables();
    if (path == tables.path) return tables.load;
    TablebaseLoad load = readTablebases(path);
    tables.path = path;
    tables.load = load;
    tables.load.fresh = false;
    return load;
}

namespace {
TablebaseLoad readTablebases(const std::string& path) {
    TablebaseLoad load;
    load.fresh = true;
    processTables().pieces = 0;
    const std::vector<std::string> folders = splitFolders(path);
    // Clearing leaves Fathom as it is: re-initialised with an empty path, this version keeps
    // its old table count over the folders it has freed, and its tb_free leaves the entry
    // tables that the next initialisation writes into freed. Probing nothing is enough.
    if (folders.empty()) return load;
    bool readable = true;
    load.tables = countTables(folders, readable);
    if (load.tables == 0) {
        load.status = readable ? TablebaseLoad::NoTables : TablebaseLoad::Unreadable;
        return load;
    }
    initialiseFathom(path);
    load.largest = int(TB_LARGEST);
    load.status = load.largest > 0 ? TablebaseLoad::Loaded : TablebaseLoad::NoTables;
    processTables().pieces = load.largest;
    return load;
}
} // namespace

std::string describeTablebaseLoad(const TablebaseLoad& load, const std::string& path) {
    char text[512];
    switch (load.status) {
    case TablebaseLoad::Loaded:
        std::snprintf(text, sizeof text, "syzygy: %d tables, up to %d pieces, in %s", load.tables,
                      load.largest, path.c_str());
        break;
    case TablebaseLoad::NoTables:
        std::snprintf(text, sizeof text, "syzygy: no tables in %s", path.c_str());
        break;
    case TablebaseLoad::Unreadable:
        std::snprintf(text, sizeof text, "syzygy: %s cannot be read: no tables", path.c_str());
        break;
    case TablebaseLoad::Cleared:
        std::snprintf(text, sizeof text, "syzygy: no tables");
        break;
    }
    return text;
}

int tablebasePieces() {
    return processTables().pieces;
}

int probeWdl(const BoardState& board) {
    const FathomPosition p = fathomPosition(board);
    const unsigned wdl =
        tb_probe_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                     board.fiftyCounter, board.castleRights, p.ep, p.whiteToMove);
    return wdl == TB_RESULT_FAILED ? TB_FAILED : int(wdl) - TB_DRAW;
}

TablebaseScore tablebaseScore(int wdl, int ply, bool fiftyMoveRule) {
    // A win the fifty-move rule spoils is a draw under the rule, a win without it.
    if (wdl == 1 || wdl == -1) wdl = fiftyMoveRule ? 0 : 2 * wdl;
    if (wdl > 0) return {TB_WIN_SCORE - ply, BoundLower};
    if (wdl < 0) return {ply - TB_WIN_SCORE, BoundUpper};
    return {0, BoundExact};
}

bool rankRootMoves(const BoardState& board, const Move* legal, uint32_t legalCount,
                   bool hasRepeated, bool fiftyMoveRule, TablebaseRoot& out) {
    if (!inTablesReach(board)) return false;
    const FathomPosition p = fathomPosition(board);
    // Some hundred kilobytes: made once per search of a root in the tables, not in the tree.
    auto ranked = std::make_unique<TbRootMoves>();
    int ok = tb_probe_root_dtz(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                               p.pawns, board.fiftyCounter, board.castleRights, p.ep, p.whiteToMove,
                               hasRepeated, fiftyMoveRule, ranked.get());
    // Without the distance-to-zeroing table the win/draw/loss one still ranks the moves.
    if (!ok)
        ok = tb_probe_root_wdl(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights,
                               p.pawns, board.fiftyCounter, board.castleRights, p.ep, p.whiteToMove,
                               fiftyMoveRule, ranked.get());
    if (!ok || ranked->size == 0) return false;

    // The best rank among the moves the search may play.
    Move moves[TB_MAX_MOVES];
    bool found = false;
    int bestRank = 0;
    int32_t bestScore = 0;
    for (unsigned i = 0; i < ranked->size; ++i) {
        moves[i] = legalMoveOf(ranked->moves[i].move, legal, legalCount);
        if (moves[i] == NO_MOVE) continue;
        if (!found || ranked->moves[i].tbRank > bestRank) {
            bestRank = ranked->moves[i].tbRank;
            bestScore = ranked->moves[i].tbScore;
        }
        found = true;
    }
    if (!found) return false;
    out.moveCount = 0;
    for (unsigned i = 0; i < ranked->size; ++i)
        if (moves[i] != NO_MOVE && ranked->moves[i].tbRank == bestRank)
            out.best[out.moveCount++] = moves[i];
    out.score = reportedRootScore(bestScore);
    out.result = out.score >= TB_WIN_BOUND ? 1 : out.score <= -TB_WIN_BOUND ? -1 : 0;
    return true;
}

bool probePosition(const BoardState& board, TablebaseProbe& out) {
    if (!inTablesReach(board)) return false;
    const FathomPosition p = fathomPosition(board);
    const unsigned result =
        tb_probe_root(p.white, p.black, p.kings, p.queens, p.rooks, p.bishops, p.knights, p.pawns,
                      board.fiftyCounter, board.castleRights, p.ep, p.whiteToMove, nullptr);
    if (result == TB_RESULT_FAILED) return false;
    // Mated or stalemated: no move to zero with.
    if (result == TB_RESULT_CHECKMATE || result == TB_RESULT_STALEMATE) {
        out.wdl = result == TB_RESULT_CHECKMATE ? -2 : 0;
        out.dtz = 0;
        return true;
    }
    // The win/draw/loss of the position itself, as if the counter had just been reset.
    BoardState zeroed = board;
    zeroed.fiftyCounter = 0;
    out.wdl = probeWdl(zeroed);
    if (out.wdl == TB_FAILED) return false;
    const int dtz = int(TB_GET_DTZ(result));
    out.dtz = out.wdl > 0 ? dtz : out.wdl < 0 ? -dtz : 0;
    return true;
}
