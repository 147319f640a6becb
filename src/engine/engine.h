// The engine as a protocol sees it: a service with a small interface and nothing public but
// its operations. Set the position, start a new game, change a setting, and go: go returns at
// once, and the search runs on a search thread of its own (worker 0 of the search team) while
// the caller goes on reading commands; stop, ponderHit and the read-only queries may come at any
// moment, everything else only while the engine is idle (the command loop keeps such commands
// until then). The reports of the search and the move go to the callbacks the protocol
// installs, on the search thread.
//
// In a build without threads (TARVOK_NO_THREADS) go thinks on the caller's thread and returns
// when the move is out; the platform pumps its input from the poll hook (setPollHook).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "board/boardstate.h"
#include "search/handover.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/searchroot.h"

class ChessBoard;
struct MoveReport;

// How far the running search has come, for a status request: time since it began, all
// threads' nodes as of the last poll, the iteration, and the root move under search with its
// number in the iteration (0 before the first).
struct SearchProgress {
    double elapsedMicros = 0;
    uint64_t nodes = 0;
    uint32_t depth = 0;
    Move move = NO_MOVE;
    uint32_t moveNumber = 0;
};

// What the book file gave: the positions of Tarvok's own format, or of polyglot's.
struct BookSummary {
    size_t positions = 0;
    bool polyglot = false;
    size_t memoryBytes = 0;
};

class Engine {
  public:
    Engine();
    // Stops a running search and waits for its end.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // ---- Callbacks, installed before the first go -------------------------------------------
    void onReport(SearchReporter reporter);
    void onMove(std::function<void(const MoveReport&)> reporter);
    // After a think or an analysis has ended, its move delivered: the engine is idle again.
    void onIdle(std::function<void()> callback);
    void setPollHook(std::function<void()> hook);

    // ---- Start, position and game (idle only) -----------------------------------------------
    // The table of this size (rounded as the table rounds it) and room for a game.
    void start(uint32_t hashMegabytes);
    void newGame();
    bool setupFromFen(const char* fen);
    bool playCoordinateMove(const char* text);
    // A legal move in SAN (O-O in Chess960, for a GUI that sends castling so).
    bool playSanMove(const char* text);
    bool undoMove();
    // The legal move of the position with these squares and promotion piece, or 0.
    Move legalMove(int from, int to, int promotion);

    // ---- Settings (idle only) ---------------------------------------------------------------
    void resizeTable(uint32_t hashMegabytes);
    void clearTable();
    // The move overhead, the lines to find, the strength, analysis mode and how the search
    // uses the endgame tables loaded (search/tablebase.h), all at once.
    void setSearchSettings(const SearchSettings& settings);
    void setThreads(uint32_t threads);
    // Chess960 (and double Chess960): FEN castling fields name the rooks, castling is written
    // as the king taking its rook. Takes effect with the next position set up.
    void setChess960(bool on);
    bool chess960() const;
    // Empties the book; with a file, reads it and plays from it. Null when that worked, else
    // why the file could not be used (the engine then plays without a book).
    const char* loadBook(bool enabled, const std::string& file);

    // ---- Thinking ---------------------------------------------------------------------------
    // Starts thinking under the limits of one go (idle only). Pondering searches without a
    // limit until the ponderhit brings the go's limits in; in pondering and analysis the
    // move waits, even after the search has ended by itself, until stop (or the ponderhit
    // while pondering) releases it.
    void go(const SearchLimits& limits);
    // Searches the position without a limit and without playing a move, until stopped.
    void analyse();
    // Ends the running search (any thread, any time); its move still comes.
    void stop();
    void ponderHit();
    // Returns once no search runs and its move is out.
    void waitUntilIdle();
    bool thinking() const { return thinking_.load(std::memory_order_acquire); }
    // Whether the running think has sent its move: it is ending, and a command the GUI sent
    // in answer to the move comes after everything that waited for the search.
    bool moveDelivered() const { return delivered_.load(std::memory_order_acquire); }
    // Whether the running think is a ponder search still waiting for its ponderhit.
    bool pondering() const;
    SearchProgress progress() const;

    // ---- Queries ----------------------------------------------------------------------------
    // The position (idle only): its side to move is the one question asked at any time.
    const BoardState& position() const;
    // Where the castling rooks stand and how castling is written: fixed from the set-up on,
    // so asked at any time, also while a search runs.
    const CastlingRules& castling() const;
    int sideToMove() const { return sideToMove_.load(std::memory_order_relaxed); }
    // The move number of the position, counted from the moves played since the set-up.
    int fullMoveNumber() const;
    uint32_t legalMoveCount();
    uint32_t tableMegabytes() const;
    BookSummary book() const;

  private:
    // Tests look at the game core behind the service.
    friend class EngineInspector;

    // Hands the think to the search thread (started with the first one).
    void start(const SearchLimits& searched, bool holdMove, bool playsMove);
    // The search thread: each think as it comes, until the engine goes.
    void serve();
    // The think on the search thread: the move, held while the GUI holds it, then delivered.
    void think(SearchLimits searched, bool playsMove);
    void becomeIdle();

    // A think handed to the search thread and not yet taken up.
    struct Job {
        SearchLimits limits;
        bool playsMove = true;
        bool due = false;
    };

    std::unique_ptr<ChessBoard> core_;
    // Guards the hand-over of a think, the hold of the move and the change to idle.
    mutable HandoverMutex mutex_;
    HandoverCondition released_;
    Job job_;
    bool holdMove_ = false;
    bool leaving_ = false;
    std::atomic<bool> thinking_{false};
    std::atomic<bool> delivered_{false};
    std::atomic<int> sideToMove_{WHITE};
    std::thread searchThread_;
    std::function<void()> idle_;
#ifdef TARVOK_NO_THREADS
    std::function<void()> pollHook_;
#endif
};
