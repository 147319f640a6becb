// The xboard protocol: the feature line, game control from the GUI, the clock commands, and
// thinking after the opponent's move or on go.
#include "shell/xboardsession.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/makemove.h"
#include "engine/chessboard.h"
#include "engine/engine.h"
#include "engine/output.h"
#include "movegen/attackqueries.h"
#include "movegen/movegen.h"
#include "search/clock.h"
#include "search/hashtable.h"
#include "shell/commandloop.h"
#include "shell/reporttext.h"

namespace {
// Centiseconds as the GUI sends them; a clock reported below zero has run out.
uint32_t millisecondsOfCentiseconds(int64_t centiseconds) {
    return uint32_t(clampNumber(clampNumber(centiseconds, 0, UINT32_MAX) * 10, 0, UINT32_MAX));
}

// Seconds as the GUI sends them, fractions included, in units of `perSecond` rounded to the
// nearest; negative or unreadable (nan) is nothing, and a huge value is held at `largest`.
int64_t roundedSeconds(double seconds, double perSecond, int64_t largest) {
    const double units = seconds * perSecond;
    if (!(units > 0)) return 0;
    return units >= double(largest) ? largest : int64_t(std::llround(units));
}

// A fixed time per move, held at the top of the 32-bit microsecond field (a little over 71
// minutes) instead of wrapping around.
int32_t microsecondsOfSeconds(double seconds) {
    return int32_t(uint32_t(roundedSeconds(seconds, 1e6, UINT32_MAX)));
}

// xboard's mate scores: the mate's distance in moves on top of this.
constexpr int XBOARD_MATE = 100000;

constexpr size_t MEGABYTE = size_t(1) << 20;
// What the program takes besides its table and book, rounded up: the resident size with the
// smallest table (2 MB) after a search is 7.2 MB (code and libraries, the input and
// held-command buffers, the move stack, the pawn cache, the undo records).
constexpr int64_t PROGRAM_MB_BESIDE_TABLE = 6;
} // namespace

bool XboardSession::handleCommand(const char* line) {
    // Commands that change the game or start a search wait while the engine thinks; the
    // clocks, ping and the commands Tarvok accepts and ignores are taken at once.
    using Rule = CommandRule<XboardSession>;
    static constexpr Rule rules[] = {
        {"xboard", CommandMatch::Exact, true, false, &XboardSession::start},
        {"undo", CommandMatch::Exact, true, true, &XboardSession::undo},
        {"remove", CommandMatch::Exact, true, true, &XboardSession::removeFullMove},
        // colours come with the moves and go
        {"white", CommandMatch::Exact, false, false, nullptr},
        {"black", CommandMatch::Exact, false, false, nullptr},
        {"force", CommandMatch::Exact, true, false, &XboardSession::force},
        {"random", CommandMatch::Exact, false, false, nullptr},
        {"setboard", CommandMatch::Exact, false, false, nullptr},
        {"go", CommandMatch::Exact, true, false, &XboardSession::go},
        {"new", CommandMatch::Exact, true, false, &XboardSession::newGame},
        // no pondering, and thinking lines are always sent
        {"computer", CommandMatch::Exact, false, false, nullptr},
        {"easy", CommandMatch::Exact, false, false, nullptr},
        {"hard", CommandMatch::Exact, false, false, nullptr},
        {"post", CommandMatch::Exact, false, false, nullptr},
        {"nopost", CommandMatch::Exact, false, false, nullptr},
        {"accepted ", CommandMatch::Prefix, false, false, nullptr},
        {"analyze", CommandMatch::Exact, true, true, &XboardSession::startAnalysis},
        {"exit", CommandMatch::Exact, true, false, &XboardSession::exitAnalysis},
        {".", CommandMatch::Exact, false, false, &XboardSession::analysisStatus},
        {"?", CommandMatch::Exact, false, false, &XboardSession::moveNow},
        // the features went out with the xboard line already; the settings follow
        {"protover ", CommandMatch::Prefix, false, false, &XboardSession::protover},
        {"option ", CommandMatch::Prefix, true, true, &XboardSession::setOption},
        {"perft ", CommandMatch::Prefix, true, true, &XboardSession::perftCommand},
        {"divide ", CommandMatch::Prefix, true, true, &XboardSession::divideCommand},
        {"time ", CommandMatch::Prefix, false, false, &XboardSession::time},
        {"otim ", CommandMatch::Prefix, false, false, &XboardSession::otim},
        {"ping ", CommandMatch::Prefix, false, false, &XboardSession::ping},
        {"st ", CommandMatch::Prefix, true, true, &XboardSession::st},
        {"sd ", CommandMatch::Prefix, true, true, &XboardSession::sd},
        {"level ", CommandMatch::Prefix, true, true, &XboardSession::level},
        {"setboard ", CommandMatch::Prefix, true, true, &XboardSession::setboard},
        {"variant ", CommandMatch::Prefix, true, true, &XboardSession::variant},
        // castling as XBoard sends it in fischerandom
        {"O-O", CommandMatch::Prefix, true, true, &XboardSession::castlingMove},
        {"memory ", CommandMatch::Prefix, true, true, &XboardSession::memory},
        {"cores ", CommandMatch::Prefix, true, true, &XboardSession::cores},
        {"egtpath ", CommandMatch::Prefix, true, true, &XboardSession::egtPath},
        {nullptr, CommandMatch::CoordinateMove, true, true, &XboardSession::move},
    };
    if (isCommand(line, "quit")) {
        stopSearch(line);
        return false;
    }
    const Rule* rule = runCommand(*this, rules, line);
    // While analysing, whatever would wait for the search (a move, undo, new, setboard, exit,
    // a setting) ends the running search instead, so that it is carried out now; the analysis
    // then starts again on the position it leaves.
    if (analysis.active && rule && rule->heldWhileThinking) {
        analysis.restartDue = true;
        stopSearch(line);
    }
    return true;
}

void XboardSession::undo(const char*) {
    shell_.engine->undoMove();
}

void XboardSession::force(const char*) {
    forceMode = true;
}

void XboardSession::removeFullMove(const char*) {
    // The user, on move, takes back the engine's last move and their own before it.
    if (shell_.engine->undoMove()) shell_.engine->undoMove();
}

void XboardSession::go(const char*) {
    forceMode = false;
    analysis.active = false; // the engine is to play: the analysis is over
    if (shell_.engine) think();
}

void XboardSession::newGame(const char*) {
    if (shell_.engine) {
        // A new game is normal chess until a variant command says otherwise.
        shell_.engine->setChess960(false);
        shell_.engine->newGame();
        movesLeftInControl = movesPerControl = 40;
        limits_ = newGameLimits();
        limits_.movesToGo = 40;
        timeGiven_ = depthGiven_ = false;
    }
    forceMode = false;
    clocks = XboardClocks{};
}

void XboardSession::time(const char* line) {
    uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
    clocks.ownMs = ms;
    clocks.haveOwn = true;
    if (const Engine* engine = shell_.engine.get())
        limits_.remainingTime[1 - engine->sideToMove()] = float(ms);
}

void XboardSession::otim(const char* line) {
    uint32_t ms = millisecondsOfCentiseconds(readNumber(afterFirstBlank(line)));
    clocks.opponentMs = ms;
    clocks.haveOpponent = true;
    if (const Engine* engine = shell_.engine.get())
        limits_.remainingTime[engine->sideToMove()] = float(ms);
}

void XboardSession::ping(const char* line) {
    // pong promises that every earlier command has been carried out: behind a held command it
    // waits its turn, otherwise it is answered at once, also while thinking.
    if (shell_.nothingHeld() || !shell_.holdWhileThinking(line))
        sendCommand("pong %d", int(readNumber(afterFirstBlank(line))));
}

void XboardSession::st(const char* line) {
    limits_.set(LimitMoveTime, microsecondsOfSeconds(std::strtod(afterFirstBlank(line), nullptr)));
    timeGiven_ = true;
    keepDepthBesideTime();
}

void XboardSession::sd(const char* line) {
    const int32_t depth = int32_t(clampNumber(readNumber(afterFirstBlank(line)), 0, MAX_PLY));
    if (timeGiven_)
        limits_.add(LimitDepth, depth);
    else
        limits_.set(LimitDepth, depth);
    depthGiven_ = true;
}

void XboardSession::keepDepthBesideTime() {
    if (depthGiven_) limits_.add(LimitDepth, int32_t(limits_.depthLimit));
}

void XboardSession::protover(const char* line) {
    // Features are a version 2 conversation; an older GUI reads the feature line only.
    if (readNumber(afterFirstBlank(line)) >= 2) sendOptionFeatures();
}

void XboardSession::setboard(const char* line) {
    if (!shell_.engine->setupFromFen(afterFirstBlank(line)))
        sendCommand("tellusererror Illegal position");
}

void XboardSession::variant(const char* line) {
    // fischerandom also plays double Chess960, whose arrays come by setboard.
    const char* name = afterFirstBlank(line);
    Engine& e = *shell_.engine;
    e.setChess960(isCommand(name, "fischerandom"));
    e.newGame();
}

void XboardSession::castlingMove(const char* line) {
    Engine& e = *shell_.engine;
    if (!e.chess960()) return; // normal chess castles by the king's squares
    if (!e.playSanMove(line)) {
        if (!forceMode) sendCommand("Illegal move: %s", line);
        return;
    }
    if (forceMode || analysis.active) return;
    limits_.movesToGo = movesLeftInControl;
    think();
}

void XboardSession::memory(const char* line) {
    // The whole program's ceiling in megabytes (a tester gives each engine a fixed share of
    // the machine): the table is the largest that fits beside the rest of the program and
    // its book. Below what the rest takes it is the smallest table.
    Engine& e = *shell_.engine;
    const int64_t asked = clampNumber(readNumber(afterFirstBlank(line)), 0, UINT32_MAX);
    const size_t bookBytes = e.book().memoryBytes;
    const int64_t bookMegabytes = int64_t((bookBytes + MEGABYTE - 1) / MEGABYTE);
    const int64_t room = asked - PROGRAM_MB_BESIDE_TABLE - bookMegabytes;
    e.resizeTable(HashTable::largestWithin(uint32_t(clampNumber(room, 0, UINT32_MAX))));
}

void XboardSession::cores(const char* line) {
    // The processors the tester gives the engine: one search thread on each.
    shell_.engine->setThreads(
        uint32_t(clampNumber(readNumber(afterFirstBlank(line)), 1, MAX_THREADS)));
}

void XboardSession::egtPath(const char* line) {
    const char* kind = afterFirstBlank(line);
    const char* path = afterFirstBlank(kind);
    if (!kind || !startsWith(kind, "syzygy ") || !path) return;
    // The other settings of the tables are tarvok.ini's, as xboard has no words for them.
    settings_.syzygyPath = path;
    const TablebaseLoad load = loadTablebases(settings_.syzygyPath);
    if (!settings_.syzygyPath.empty())
        sendCommand("# %s", describeTablebaseLoad(load, settings_.syzygyPath).c_str());
    applySearchSettings();
}

void XboardSession::moveNow(const char*) {
    // The search ends at its next look at the input and plays the best move it has; in
    // analysis no move is played, so there is nothing to hurry.
    if (!analysis.active) stopSearch("?");
}

void XboardSession::startAnalysis(const char*) {
    analysis.active = true;
    analysis.restartDue = true;
}

void XboardSession::exitAnalysis(const char*) {
    analysis.active = false;
}

void XboardSession::runIdleSearch() {
    analysis.restartDue = false;
    Engine& e = *shell_.engine;
    analysis.legalMoves = e.legalMoveCount();
    e.analyse();
}

void XboardSession::analysisStatus(const char*) {
    // stat01: centiseconds, nodes, the iteration, the root moves still to search in it (the
    // one under search included), all legal root moves, and the one under search.
    const Engine* e = shell_.engine.get();
    if (!analysis.active || !e || !e->thinking()) return;
    const SearchProgress progress = e->progress();
    const int centiseconds = int(progress.elapsedMicros * 0.0001);
    const uint32_t done = progress.moveNumber > 0 ? progress.moveNumber - 1 : 0;
    const uint32_t left = analysis.legalMoves > done ? analysis.legalMoves - done : 0;
    char move[6] = "";
    if (progress.move != NO_MOVE) moveToCoordinate(progress.move, e->castling(), move);
    sendCommand("stat01: %d %" PRIu64 " %u %u %u%s%s", centiseconds, progress.nodes, progress.depth,
                left, analysis.legalMoves, move[0] ? " " : "", move);
}

void XboardSession::start(const char*) {
    settings_ = shell_.configuredSettings();
    shell_.createEngine(settings_);
    limits_ = newGameLimits();
    timeGiven_ = depthGiven_ = false;
    forceMode = false;
    analysis = Analysis{};
    clocks = XboardClocks{};
    sendCommand(
        "feature setboard=1 myname=\"Tarvok %s\" analyze=1 ping=1 draw=0 sigint=0 "
        "variants=\"normal,fischerandom\" memory=1 smp=1 egt=\"syzygy\" nps=0 done=1 colors=0",
        TARVOK_VERSION);
}

void XboardSession::level(const char* line) {
    // level MOVES TIME INCREMENT, TIME in minutes or minutes:seconds
    const char* text = afterFirstBlank(line);
    char* end = nullptr;
    long moves = std::strtol(text, &end, 10);
    while (*end == ' ') ++end;
    if (*end == '\0') return; // no time field: the line says nothing usable
    const char* timeWord = end;
    long minutes = std::strtol(timeWord, &end, 10);
    long seconds = 0;
    if (*end == ':') seconds = std::strtol(end + 1, &end, 10);
    while (*end && *end != ' ') ++end;
    // Whole seconds in the protocol, but a GUI may send fractions; they are kept.
    const int32_t incrementMs =
        int32_t(roundedSeconds(std::strtod(end, nullptr), 1000.0, INT32_MAX));

    const Engine& e = *shell_.engine;
    movesPerControl = movesLeftInControl = limits_.movesToGo =
        uint32_t(clampNumber(moves, 0, 100000));
    // Both fields are held within the 32-bit range before any arithmetic, so that a huge
    // value cannot overflow; the clock itself stops at what its millisecond field holds.
    const int64_t field = UINT32_MAX;
    int64_t totalSeconds =
        clampNumber(minutes, -field, field) * 60 + clampNumber(seconds, -field, field);
    int64_t baseMs = clampNumber(totalSeconds * 1000, 0, UINT32_MAX);
    limits_.increment[BLACK] = limits_.increment[WHITE] = incrementMs;
    limits_.remainingTime[e.sideToMove()] = float(baseMs);
    limits_.set(LimitClock, 0);
    timeGiven_ = true;
    keepDepthBesideTime();
    clocks = XboardClocks{}; // a new control: clocks sent earlier no longer count
}

void XboardSession::move(const char* line) {
    if (!shell_.engine->playCoordinateMove(line)) {
        if (!forceMode) sendCommand("Illegal move: %s", line);
        return;
    }
    if (forceMode || analysis.active) return;
    limits_.movesToGo = movesLeftInControl;
    think();
}

void XboardSession::think() {
    Engine& e = *shell_.engine;
    int us = e.sideToMove();
    if (clocks.haveOwn) limits_.remainingTime[us] = float(clocks.ownMs);
    if (clocks.haveOpponent) limits_.remainingTime[1 - us] = float(clocks.opponentMs);
    e.go(limits_);
}

void XboardSession::reportBestMove(const MoveReport& report) {
    if (report.move != NO_MOVE) {
        countControlMove();
        char move[8];
        if (shell_.engine->castling().chess960 && isCastle(report.move))
            std::strcpy(move, fileOf(moveTo(report.move)) == 6 ? "O-O" : "O-O-O");
        else
            moveToCoordinate(report.move, move);
        sendCommand("move %s", move);
        return;
    }
    if (report.legalMoves > 0) return; // nothing to claim: the search simply found no move
    // The side that has no move is the one to move, as it was when the search began.
    if (report.inCheck)
        sendCommand(shell_.engine->sideToMove() == WHITE ? "0-1 {Black mates}"
                                                         : "1-0 {White mates}");
    else
        sendCommand("1/2-1/2 {Stalemate}");
}

void XboardSession::report(const SearchReport& report) {
    // xboard shows one line: the first of several.
    if (report.kind != SearchReport::Kind::Iteration || report.line > 1) return;
    char line[4096];
    formatXboardReport(line, sizeof line, report.depth, report.pv, report.nodes,
                       report.elapsedMicros, &shell_.engine->castling());
    sendCommand("%s", line);
}

void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros) {
    formatXboardReport(out, size, depth, pv, nodes, elapsedMicros, nullptr);
}

void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros, const CastlingRules* castling) {
    TextWriter text{out, size};
    text.out[0] = '\0';
    text.add("%d %d %d %" PRId64 " ", depth, xboardScore(pv.scores[0]), int(elapsedMicros * 0.0001),
             int64_t(nodes));
    coordinateVariation(text, pv, castling);
}

int xboardScore(int score) {
    if (score >= REPORT_MATE_SCORE) return XBOARD_MATE + movesToMate(score);
    if (score <= -REPORT_MATE_SCORE) return -XBOARD_MATE - movesToMate(score);
    return score;
}
