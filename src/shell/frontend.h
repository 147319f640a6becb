// The console front end: the engine object as the shell uses it. It implements the hooks of
// ChessBoard by printing the move line and the search reports in the form the protocol (or
// a test-suite run) wants, and by handing waiting input to the command loop during a search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/chessboard.h"
#include "shell/ucisession.h"
#include "shell/xboardsession.h"

class Shell;

class ChessBoardUCI : public ChessBoard {
  public:
    explicit ChessBoardUCI(Shell& shell) : shell_(shell) {}
    ~ChessBoardUCI() override = default;

    void onThinkStart() override {}
    void onBestMove() override;
    void onPositionChanged() override {}
    void onSearchInfo(int depth, const SearchPv& pv, uint64_t nodes, double elapsedMicros) override;
    // Line 0: the one line of a search that finds only the best move.
    void onSearchLine(int depth, int lineNumber, const SearchPv& pv, uint64_t nodes,
                      double elapsedMicros) override;
    void onSearchStart() override {}
    void onPositionSet() override {}
    void processInput() override;
    bool inputAvailable() override;
    void onSearchProgress(uint64_t nodes, double elapsedMicros) override;
    void onRootMove(Move move, int number) override;
    bool waitForCommand() override;

  private:
    Shell& shell_;
};

// The console form of a search report (test-suite runs), ending with a line feed, written into
// `out`; the protocols' forms are with their sessions. The score is the variation's first.
void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros);
