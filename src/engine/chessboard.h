// The game core: one game, as the parts it owns play it: the position and its table, the
// game record, the root move list, the settings, the searcher and the opening book. Its
// operations are short delegations to those parts, and it thinks on the thread that calls it.
// The protocols do not use it directly: they talk to the engine service (engine/engine.h),
// which runs its thinking on a search thread; the tools, tests and benchmarks use it as it is.
// At each think it hands its searcher a root built as a value (searchRoot) and the go's limits.
// It never prints: the reports of its searches and the move it plays go to the callbacks its
// user installs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/boardstate.h"
#include "board/gamerecord.h"
#include "book/openingbook.h"
#include "book/polyglotbook.h"
#include "search/hashtable.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/report.h"
#include "search/searcher.h"
#include "search/searchroot.h"
#include "search/threads.h"
#include "search/timecontrol.h"

struct BookBuildReport;

// The move a think delivers, for the front end: the move played (NO_MOVE when the side to move
// had none: mated or stalemated, which the last two fields tell), and the reply the search
// expects to it, legal after it, or NO_MOVE.
struct MoveReport {
    Move move = NO_MOVE;
    Move ponder = NO_MOVE;
    uint32_t legalMoves = 0;
    bool inCheck = false;
};

class ChessBoard {
  public:
    ChessBoard();
    ~ChessBoard();
    ChessBoard(const ChessBoard&) = delete;
    ChessBoard& operator=(const ChessBoard&) = delete;

    // ---- The position ------------------------------------------------------------------
    BoardState board;
    // The transposition table of the searches in this game.
    HashTable hashTable;

    // ---- Game record and repetition history --------------------------------------------
    GameRecord game;

    // ---- Move lists --------------------------------------------------------------------
    uint32_t rootMoveCount = 0;
    MoveEntry rootMoves[MAX_MOVES] = {};

    // ---- Settings and limits -----------------------------------------------------------
    uint8_t thinking = 0;
    Move bestMove = NO_MOVE;
    // The limits startThinking() searches with: those of a caller that plays without a
    // protocol session (the tools, the console's test suites). A session keeps its own and
    // hands them to go().
    SearchLimits limits;
    // Settings that outlive a search; the protocols change them through the setters below.
    uint8_t bookEnabled = 1;
    SearchSettings settings;
    void useBook(bool on) { bookEnabled = on ? 1 : 0; }
    // Search threads in all (1..MAX_THREADS); never while searching.
    void setThreads(uint32_t threads) { team.resize(threads); }
    void clearTable() { hashTable.clear(); }
    // Chess960 (and double Chess960): FEN castling fields name the rooks, castling is written
    // as the king taking its rook. Takes effect with the next position set up.
    uint8_t chess960 = 0;
    void setChess960(bool on) { chess960 = on ? 1 : 0; }

    // ---- Search state ------------------------------------------------------------------
    // Raised to end the running search (stop, quit, a limit).
    StopSignal stopSignal;
    // The helper searchers beside the main one (Threads).
    SearchTeam team{hashTable, stopSignal};
    // The searcher of this engine's roots (worker 0 of the team), sharing its table.
    Searcher searcher{hashTable, stopSignal};
    // The move the last think() played (book or search), or 0 when it found none: the side
    // to move was mated or stalemated. bestMove is left as it was in that case, so a front
    // end that must always answer with a move line tells "no move" by this field.
    Move searchMove = NO_MOVE;

    // The reply the search expects to searchMove, legal after it, or NO_MOVE.
    Move ponderMove = NO_MOVE;

    // ---- Thinking ------------------------------------------------------------------------
    // Thinks under the limits of one go and plays the move, on this thread. Pondering searches
    // without a limit until ponderHit brings the go's limits in (from the poll hook, here).
    void go(const SearchLimits& goLimits);
    // Whether the running think is a ponder search still waiting for its ponderhit.
    bool pondering() const { return pondering_.load(std::memory_order_relaxed); }
    // Stops a running search.
    void stopThinking() { stopSignal.raise(); }
    // The opponent played the expected move: the ponder search becomes the search for the
    // move, under the limits of its go line counted from now. Any thread.
    void ponderHit();

    // The pieces of a think, for a caller that runs them on a thread of its own: prepare on
    // the caller's thread (no stop, no limits posted, the ponder limits kept), then choose
    // the move (book or search) and deliver it (play it and report it) on the search thread;
    // finishSearch ends a search whose move is not played (analysis).
    SearchLimits prepareThinking(const SearchLimits& goLimits);
    Move chooseMove(const SearchLimits& searchLimits);
    void deliverMove(Move best);
    void finishSearch() { team.finish(); }

    // ---- What the engine tells the outside ------------------------------------------------
    // The reports of the searches, their variations cut to what can be played on the board;
    // the move a think played. Called on the thread that thinks.
    void setReporter(SearchReporter reporter);
    // One report of a search of this engine's position, as the reporter receives it.
    void report(const SearchReport& searched);
    void setMoveReporter(std::function<void(const MoveReport&)> reporter) {
        moveReporter_ = std::move(reporter);
    }
    // Called at every poll of the main search (every few thousand nodes), on the thread that
    // thinks: where no other thread can read the input (a build without threads), the
    // platform pumps its input here; tests simulate commands.
    void setPollHook(std::function<void()> hook) { searcher.setPollHook(std::move(hook)); }

    // ---- Opening book ------------------------------------------------------------------
    // The book file read holds Tarvok's own format or polyglot's: one of these two, at most,
    // holds moves.
    OpeningBook openingBook;
    PolyglotBook polyglotBook;

    // ---- Engine start and settings (engine/enginestart.cpp) ---------------------------
    void startEngine(uint32_t hashMegabytes);
    // A new, empty table of the size asked for (rounded as startEngine rounds it). Never
    // while searching.
    void resizeTable(uint32_t hashMegabytes);
    void releaseEngine();

    // ---- Game control (engine/gamecontrol.cpp) -----------------------------------------
    void newGame();
    void playGameMove(Move move);
    bool undoMove();
    bool takeBack();
    bool redoMove();
    // Grows the undo stack, the game record and the repetition stack so that the deepest
    // search fits on top of the current game: room for SEARCH_UNDO_ROOM more undo records and
    // repetition entries. Called after every game move and set-up, never while searching.
    void reserveHistoryRoom();
    // Unmakes the move before the cursor and moves the cursor back; the record keeps the move
    // for redoMove only when asked to (takeback, not undo).
    void stepBack(bool keepForRedo);

    // ---- Position set-up and move text (engine/position.cpp) ----------------------------
    int setupFromFen(const char* text);
    bool playCoordinateMove(const char* text);
    bool parseSan(const char* text, Move& move);
    // Plays a legal SAN move (O-O in Chess960, for a GUI that sends castling so).
    bool playSanMove(const char* text);
    void generateRootMoves();

    // ---- Thinking (engine/gamecontrol.cpp; the search itself is search/searcher.h) -------
    // Thinks under the engine's own limits and plays the move.
    int startThinking();
    // Searches the current position without a limit until the search is stopped (or reaches
    // the deepest iteration), reporting every iteration; no move is played or shown.
    void analyse();
    // The root of a search of the current position: a copy of the board, the game's
    // repetition keys, and its legal moves (only those the limits name, when they name any).
    SearchRoot searchRoot(const SearchLimits& searchLimits);

    // ---- Opening book (engine/bookmove.cpp) ----------------------------------------
    // The book's move for the current position, checked against the position's legal moves
    // and given as the generated move word; 0 when the book has none or its move does not fit.
    Move bookMove();
    // The legal move of the current position with these squares and promotion piece, or 0.
    Move legalRootMove(int from, int to, int promotion);
    // The same for the squares a GUI names: in Chess960, castling is the king taking its rook.
    Move legalCoordinateMove(int from, int to, int promotion);

    // ---- Book building (engine/bookmove.cpp, book/bookbuilder.cpp) --------------------
    bool buildBook(const std::string& pgnFile, const std::string& bookFile, int plies, int minGames,
                   BookBuildReport* report = nullptr);

  private:
    // The reply the search expected to the move just played, if it is legal now.
    Move legalReply(Move reply);

    SearchReporter reporter_;
    std::function<void(const MoveReport&)> moveReporter_;
    // The book's answer found when the think was prepared, played without a search.
    Move bookAnswer_ = NO_MOVE;
    // A ponder search waits for its ponderhit, which brings in ponderLimits_, the go's own.
    std::atomic<bool> pondering_{false};
    SearchLimits ponderLimits_;
};

// The limits an analysis searches with: none, and the game's own left for its next move.
SearchLimits analysisLimits();
