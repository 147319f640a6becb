// The engine object: one game, as the parts it owns play it: the position and its table, the
// game record, the root move list, the settings, the searcher and the opening book. Its
// operations are short delegations to those parts. A protocol talks to it through a small
// interface: set the position (setupFromFen, playCoordinateMove), go with a limits value, stop,
// ponderhit, a new game, and the settings; at each think the engine hands its searcher a root
// built as a value (searchRoot) and the go's limits. The core never prints: it reports
// through the virtual hooks at the end of this class (and the searcher's), which a front end
// implements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/boardstate.h"
#include "board/gamerecord.h"
#include "book/openingbook.h"
#include "book/polyglotbook.h"
#include "search/hashtable.h"
#include "search/limits.h"
#include "search/ordering.h"
#include "search/searcher.h"
#include "search/searchroot.h"
#include "search/threads.h"
#include "search/timecontrol.h"

struct BookBuildReport;

class ChessBoard : public SearchHooks {
  public:
    ChessBoard();
    virtual ~ChessBoard();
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
    uint8_t consoleReport = 0;
    // Search reports in the console's form (test-suite runs) instead of the protocol's.
    void reportToConsole(bool on) { consoleReport = on ? 1 : 0; }
    // Settings that outlive a search; the protocols change them through the setters below.
    uint8_t bookEnabled = 1;
    uint32_t hashSizeMB = 0;
    SearchSettings settings;
    void useBook(bool on) { bookEnabled = on ? 1 : 0; }
    void setMoveOverhead(int32_t milliseconds) { settings.moveOverheadMs = milliseconds; }
    void setMultiPv(uint32_t lines) { settings.multiPv = lines; }
    void setAnalyseMode(bool on) { settings.analyseMode = on; }
    void setStrength(bool limited, int32_t elo) {
        settings.limitStrength = limited;
        settings.elo = elo;
    }
    // Search threads in all (1..MAX_THREADS); never while searching.
    void setThreads(uint32_t threads) { team.resize(threads); }
    void clearTable() { hashTable.clear(); }

    // ---- Search state ------------------------------------------------------------------
    // Raised to end the running search (stop, quit, a limit).
    StopSignal stopSignal;
    // The helper searchers beside the main one (Threads), and the main searcher's reports
    // with the helpers' nodes counted in.
    SearchTeam team{hashTable, stopSignal};
    TeamHooks teamHooks{*this, team};
    // The searcher of this engine's roots, sharing its table, reporting to its hooks.
    Searcher searcher{hashTable, teamHooks, stopSignal};
    // The nodes of the running (or last) search, all threads'.
    uint64_t searchedNodes() const { return searcher.nodeCount + team.helperNodes(); }
    // The move the last think() played (book or search), or 0 when it found none: the side
    // to move was mated or stalemated. bestMove is left as it was in that case, so a front
    // end that must always answer with a move line tells "no move" by this field.
    Move searchMove = NO_MOVE;

    // The reply the search expects to searchMove, legal after it, or NO_MOVE.
    Move ponderMove = NO_MOVE;

    // ---- Thinking for a protocol ---------------------------------------------------------
    // Thinks under the limits of one go and plays the move (engine/gamecontrol.cpp). Pondering
    // searches without a limit until the ponderhit brings the go's limits in; in pondering and
    // analysis the move waits, even after the search has ended by itself, until the GUI
    // releases it (stop, or ponderhit while pondering).
    void go(const SearchLimits& goLimits);
    // Whether the running think is a ponder search still waiting for its ponderhit.
    bool pondering() const { return pondering_; }
    // Stops a running search and releases a held move.
    void stopThinking();
    // The opponent played the expected move: the ponder search becomes the search for the
    // move, under the limits of its go line counted from now.
    void ponderHit();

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
    void setSearchLimit(int mode, int32_t value);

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
    void generateRootMoves();

    // ---- Move ordering (the searcher's tables) -------------------------------------------
    void orderMoves(MoveEntry* list, int count, Move hashMove, int ply) {
        searcher.ordering.orderMoves(board, list, count, hashMove, ply);
    }
    void orderCaptures(MoveEntry* list, int count, Move hashMove) {
        ::orderCaptures(board, list, count, hashMove);
    }
    int staticExchange(Move move) const { return ::staticExchange(board, move); }
    void recordCutoff(Move move, int orderScore, int depth, int ply, int score) {
        searcher.ordering.recordCutoff(board, move, orderScore, depth, ply, score);
    }
    void clearOrderingTables() { searcher.ordering.clear(); }

    // ---- Thinking (engine/gamecontrol.cpp; the search itself is search/searcher.h) -------
    // Thinks under the engine's own limits and plays the move.
    int startThinking();
    uint32_t clockBudget() const;
    // The root of a search of the current position: a copy of the board, the game's
    // repetition keys, and its legal moves (only those the limits name, when they name any).
    SearchRoot searchRoot(const SearchLimits& searchLimits);
    // Searches the current position without a limit until the search is stopped (or reaches
    // the deepest iteration), reporting every iteration; no move is played or shown, and the
    // limits of the game are as they were afterwards (engine/analysis.cpp).
    void analyse();

    // ---- Opening book (engine/bookmove.cpp) ----------------------------------------
    // The book's move for the current position, checked against the position's legal moves
    // and given as the generated move word; 0 when the book has none or its move does not fit.
    Move bookMove();
    // The legal move of the current position with these squares and promotion piece, or 0.
    Move legalRootMove(int from, int to, int promotion);

    // ---- Book building (engine/bookmove.cpp, book/bookbuilder.cpp) --------------------
    bool buildBook(const std::string& pgnFile, const std::string& bookFile, int plies, int minGames,
                   BookBuildReport* report = nullptr);

    // ---- Hooks ---------------------------------------------------------------------------
    virtual void onThinkStart() = 0;
    virtual void onBestMove() = 0;
    virtual void onPositionChanged() = 0;
    virtual void onSearchStart() = 0;
    virtual void onPositionSet() = 0;
    // Waits for and handles one command while the move is held; false when no command can
    // come (no input to read), which releases the move.
    virtual bool waitForCommand() { return false; }

  private:
    void think(const SearchLimits& searchLimits);
    // The reply the search expected to the move just played, if it is legal now.
    Move legalReply(Move reply);

    // The move of the running think waits for the GUI; a ponder search waits for its ponderhit,
    // which brings in ponderLimits_, the go's own.
    bool holdMove_ = false;
    bool pondering_ = false;
    SearchLimits ponderLimits_;
};
