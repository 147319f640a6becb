// The UCI protocol: the handshake, positions from the GUI, the parameters of go, and the
// commands that reach the engine while it thinks.
#include "shell/ucisession.h"

#include <cstdio>
#include <cstring>

#include <cinttypes>

#include "board/fen.h"
#include "board/movetext.h"
#include "board/zobrist.h"
#include "engine/chessboard.h"
#include "engine/engine.h"
#include "engine/output.h"
#include "eval/evalreport.h"
#include "movegen/attackqueries.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "shell/gowords.h"
#include "shell/reporttext.h"
#include "tools/bench.h"

namespace {
constexpr const char* START_POSITION = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Plays the blank-separated move words one after the other. A word the position does not
// allow ends the list: the moves after it belong to a game this board is not in.
void playMoveWords(Engine& engine, const char* words, const UciSession& session) {
    // Moves played before a refused word stay on the board; nothing is taken back.
    const char* word = words;
    while (*word) {
        while (*word == ' ') ++word;
        char move[MOVE_WORD_MAX];
        const size_t length = copyMoveWord(word, move);
        // Blanks at the end of the list lead here: the skip above stops at the terminating null
        // and there is no word left to copy.
        if (length == 0) break;
        if (!engine.playCoordinateMove(move)) {
            // Looks past the refused word only to choose the message: the second half is added
            // when another word follows.
            const char* rest = word + length;
            while (*rest == ' ') ++rest;
            session.infoString("move %.*s cannot be played here%s", int(length), word,
                               *rest ? "; the moves after it are skipped" : "");
            return;
        }
        word += length;
    }
}

} // namespace

// Quit is handled before the table because it alone returns false. Everything else, even an
// unknown command, returns true and keeps the session going.
bool UciSession::handleCommand(const char* line) {
    // Commands that change the game or start a search wait while the engine thinks; the
    // questions and the stop are answered at once.
    using Rule = CommandRule<UciSession>;
    // The two flags are heldWhileThinking and needsEngine, in that order. "uci" and "setoption"
    // need no engine: the first creates it, and the second may come before it. "stop" and
    // "ponderhit" must not be held, since they are meant for the running search. "debug " has no
    // handler, so it is accepted silently instead of being reported as unknown.
    static constexpr Rule rules[] = {
        {"uci", CommandMatch::Exact, true, false, &UciSession::handshake},
        {"isready", CommandMatch::Exact, false, false, &UciSession::ready},
        {"ucinewgame", CommandMatch::Exact, true, true, &UciSession::newGame},
        {"stop", CommandMatch::Exact, false, false, &UciSession::stopSearch},
        {"perft", CommandMatch::Prefix, true, true, &UciSession::perftCommand},
        {"divide", CommandMatch::Prefix, true, true, &UciSession::divideCommand},
        {"go", CommandMatch::WordOrArguments, true, true, &UciSession::go},
        {"debug ", CommandMatch::Prefix, false, false, nullptr},
        {"position ", CommandMatch::Prefix, true, true, &UciSession::position},
        {"setoption", CommandMatch::WordOrArguments, true, false, &UciSession::setOption},
        {"bench", CommandMatch::WordOrArguments, true, false, &UciSession::bench},
        {"ponderhit", CommandMatch::Exact, false, false, &UciSession::ponderHit},
        {"d", CommandMatch::Exact, true, true, &UciSession::showBoard},
        {"eval", CommandMatch::Exact, true, true, &UciSession::showEval},
    };
    if (isCommand(line, "quit")) {
        stopSearch(line);
        return false;
    }
    // A rule also comes back for a command that was held or dropped, so a "go" before any engine
    // exists is ignored without this message.
    if (!runCommand(*this, rules, line)) infoString("unknown command: %s", line);
    return true;
}

// The order matters: startEngine fills the defaults that listOptions prints and creates the engine
// that reportBookLoaded asks. The listed defaults are those of the configuration, not settings_,
// which may already hold the GUI's own choices from an earlier handshake. Book and tablebase
// messages wait until after uciok.
void UciSession::handshake(const char*) {
    sendCommand("id name Tarvok %s", TARVOK_VERSION);
    sendCommand("id author Quelbrin");
    EngineSettings defaults;
    const char* bookProblem = startEngine(defaults);
    listOptions(defaults);
    sendCommand("uciok");
    if (bookProblem)
        reportBookProblem(settings_.bookFile, bookProblem);
    else
        reportBookLoaded();
    if (!settings_.syzygyPath.empty()) reportTablebases(loadTablebases(settings_.syzygyPath));
    openDebugLog();
}

void UciSession::reportTablebases(const TablebaseLoad& load) const {
    // The description goes through "%s" so that a percent sign in it is not taken as a format.
    infoString("%s", describeTablebaseLoad(load, settings_.syzygyPath).c_str());
}

// Called only when the book gave no problem at the start; with the book switched off it says
// nothing.
void UciSession::reportBookLoaded() {
    if (!settings_.book) return;
    const BookSummary book = shell_.engine->book();
    if (book.positions == 0) {
        // A file that holds no position at all: without this the book would seem to be on.
        infoString("book %s loaded: 0 positions, an empty book", settings_.bookFile.c_str());
        return;
    }
    infoString("book %s loaded: %zu positions%s", settings_.bookFile.c_str(), book.positions,
               book.polyglot ? " (polyglot)" : "");
}

void UciSession::ponderHit(const char*) {
    // The rule for ponderhit asks for no engine, so the handler has to test for one itself.
    if (shell_.engine) shell_.engine->ponderHit();
}

void UciSession::showBoard(const char*) {
    const Engine& engine = *shell_.engine;
    const BoardState& board = engine.position();
    // Ranks run from 7 down to 0, so that White's side is at the bottom. Each row is the rank
    // digit, a blank and eight pairs of blank and letter, 18 characters in all, which puts the
    // a-file in the fourth column, above the "a" of the last line.
    for (int rank = 7; rank >= 0; --rank) {
        char row[32];
        TextWriter text{row, sizeof row};
        text.add("%d ", rank + 1);
        for (int file = 0; file < 8; ++file)
            text.add(" %c", fenPieceLetter(board, squareOf(file, rank)));
        sendCommand("%s", row);
    }
    sendCommand("   a b c d e f g h");
    char fen[128];
    writeFen(board, engine.fullMoveNumber(), fen, sizeof fen);
    // Room for 16 hexadecimal digits and the terminating null.
    char key[17];
    keyToHex(board.hashKey, key);
    sendCommand("fen %s", fen);
    sendCommand("key %s", key);
    sendCommand("side to move %s", board.sideToMove == WHITE ? "white" : "black");
    sendCommand("in check %s", isInCheck(board) ? "yes" : "no");
}

void UciSession::showEval(const char*) {
    // Written straight to stdout, not through sendCommand, so the report is not bound by that
    // function's line length and does not go through the session's logging.
    std::fputs(evalReport(shell_.engine->position()).c_str(), stdout);
}

void UciSession::ready(const char*) {
    sendCommand("readyok");
}

void UciSession::newGame(const char*) {
    shell_.engine->newGame();
    // limits_ carries over from one go to the next, so a new game has to reset it or it would
    // start with the old game's limits. The flag below makes the next go report the table size
    // once.
    limits_ = newGameLimits();
    tableReportDue_ = true;
}

// For "position startpos moves e2e4 e7e5" the text starts at "startpos", and moves points at "e2e4
// e7e5". The base position is set up first and the moves are then played from it, so each such
// command rebuilds the game.
void UciSession::position(const char* line) {
    Engine& engine = *shell_.engine;
    const char* text = afterFirstBlank(line);
    const char* moves = nullptr;
    if (startsWith(text, "fen ")) {
        const char* fen = text + 4;
        const char* movesWord = std::strstr(fen, "moves ");
        // The FEN ends where the word "moves " begins, or at the end of the line.
        size_t length = movesWord ? size_t(movesWord - fen) : std::strlen(fen);
        char fenText[INPUT_LINE_SIZE];
        std::snprintf(fenText, sizeof fenText, "%.*s", int(length), fen);
        if (!engine.setupFromFen(fenText)) {
            // The GUI believes its position is set up; without a word the next go would
            // answer with a move of the old one, illegal in the GUI's game.
            while (length > 0 && fen[length - 1] == ' ') --length;
            infoString("FEN %.*s cannot be set up: the position stays as it was%s", int(length),
                       fen, movesWord ? "; the moves after it are skipped" : "");
            return;
        }
        if (movesWord) moves = movesWord + 6;
    } else if (isCommand(text, "startpos") || startsWith(text, "startpos ")) {
        engine.setupFromFen(START_POSITION);
        // The search includes the blank after the word, so a bare "moves" at the end of the line
        // counts as no move list.
        const char* movesWord = std::strstr(text, "moves ");
        if (movesWord) moves = movesWord + 6;
    } else {
        // Any other form leaves the position as it was, without a message.
        return;
    }
    if (moves) playMoveWords(engine, moves, *this);
}

// The callback lets readGoWords look up moves in the engine's current position, so the position
// must be set up before the go line is read. The result says whether the go asks for pondering.
bool readGoParameters(SearchLimits& limits, Engine& engine, const char* line) {
    return readGoWords(
        limits,
        [&engine](int from, int to, int promotion) {
            return engine.legalMove(from, to, promotion);
        },
        line);
}

void UciSession::go(const char* line) {
    Engine& engine = *shell_.engine;
    // The words are read into limits_ itself, which is how values from an earlier go can stay in
    // force.
    const bool ponder = readGoParameters(limits_, engine, line);
    reportTableSizeIfDue();
    // Without a limit (go infinite, or the last go's infinite kept) the GUI, not the search,
    // says when the move is due.
    SearchLimits limits = limits_;
    // Set on the copy, so the mode belongs to this search alone. Ponder is tested first and wins
    // even when the limits are infinite.
    limits.mode = ponder                        ? SearchMode::Ponder
                  : limits.names(LimitInfinite) ? SearchMode::Analyse
                                                : SearchMode::Play;
    engine.go(limits);
}

void UciSession::bench(const char* line) {
    const char* argument = afterFirstBlank(line);
    const int64_t depth = argument ? readNumber(argument) : BENCH_DEFAULT_DEPTH;
    // Clamped before it is narrowed to int: 4294967297 would otherwise wrap to 1 and pass as a
    // valid depth. The clamp turns it into MAX_PLY + 1, which is refused, so the plain cast below
    // only sees depths in range.
    if (!isBenchDepth(int(clampNumber(depth, 0, MAX_PLY + 1)))) {
        infoString("bench takes a depth of 1..%d", MAX_PLY);
        return;
    }
    runEngineBench(int(depth), stdout);
}

void UciSession::reportBestMove(const MoveReport& report) {
    if (report.move == NO_MOVE) {
        sendCommand("bestmove 0000"); // the null move: the GUI's signal for "no move"
        return;
    }
    // Two squares, a possible promotion letter and the terminating null, as in "e7e8q".
    char move[6];
    // The engine's castling rules are passed along so that castling is written the way the current
    // game expects, which differs in Chess960.
    moveToCoordinate(report.move, shell_.engine->castling(), move);
    // The reply is named only when the GUI has set Ponder and the search has a move to offer.
    if (settings_.ponder && report.ponder != NO_MOVE) {
        char reply[6];
        moveToCoordinate(report.ponder, shell_.engine->castling(), reply);
        sendCommand("bestmove %s ponder %s", move, reply);
        return;
    }
    sendCommand("bestmove %s", move);
}

// Runs on the search thread. It reads settings_ and the engine's castling rules without a lock,
// which relies on the commands that change them being held while the engine thinks.
void UciSession::report(const SearchReport& report) {
    char line[4096];
    UciReportExtras extras;
    switch (report.kind) {
    case SearchReport::Kind::Iteration:
        // Only iteration reports fill the extras.
        extras.tablebases = report.tablebases;
        extras.tbHits = report.tbHits;
        extras.showWdl = settings_.showWdl;
        extras.wdl = report.wdl;
        formatUciReport(line, sizeof line, report.depth, report.selDepth, report.pv, report.nodes,
                        report.elapsedMicros, report.line, &shell_.engine->castling(), extras);
        sendCommand("%s", line);
        break;
    case SearchReport::Kind::Progress:
        // Microseconds become whole milliseconds, the fraction dropped: 1234567 gives 1234.
        sendCommand("info time %d nodes %" PRId64 " nps %d hashfull %d",
                    int(report.elapsedMicros * 0.001), int64_t(report.nodes), report.nps,
                    report.hashfull);
        break;
    case SearchReport::Kind::RootMove: {
        char text[6];
        moveToCoordinate(report.move, shell_.engine->castling(), text);
        sendCommand("info currmove %s currmovenumber %d", text, report.moveNumber);
        break;
    }
    }
}

void formatUciReport(char* out, size_t size, int depth, int selDepth, const SearchPv& pv,
                     uint64_t nodes, double elapsedMicros, int line, const CastlingRules* castling,
                     const UciReportExtras& extras) {
    TextWriter text{out, size};
    // Leaves a valid empty string even when the buffer is too small for any text to be added. The
    // size must be at least 1.
    text.out[0] = '\0';
    int score = pv.scores[0];
    int milliseconds = int(elapsedMicros * 0.001);
    int nps = reportedSpeed(nodes, elapsedMicros);
    text.add("info depth %d seldepth %d", depth, selDepth);
    if (line > 0) text.add(" multipv %d", line);
    // From 31800 up the score is given as a mate, while 31799 is still "score cp 31799". The
    // losing side mirrors this from -31800 down, with the minus sign written by the format.
    if (score >= REPORT_MATE_SCORE)
        text.add(" score mate %d", movesToMate(score));
    else if (score <= -REPORT_MATE_SCORE)
        text.add(" score mate -%d", movesToMate(score));
    else
        text.add(" score cp %d", score);
    if (extras.showWdl) text.add(" wdl %d %d %d", extras.wdl.win, extras.wdl.draw, extras.wdl.loss);
    text.add(" time %d nodes %" PRId64 " nps %d", milliseconds, int64_t(nodes), nps);
    // Depends on the tablebases flag, not on the count, so "tbhits 0" can appear.
    if (extras.tablebases) text.add(" tbhits %" PRIu64, extras.tbHits);
    // The variation comes last because it is the longest part: when the buffer fills up, moves at
    // its end are lost and the fields before it stay whole.
    text.add(" pv ");
    coordinateVariation(text, pv, castling);
}
