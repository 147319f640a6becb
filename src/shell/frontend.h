// The console front end: the engine object as the shell uses it. It implements the hooks of
// ChessBoard by printing the move line and the search reports in the form the protocol (or
// a test-suite run) wants, and by handing waiting input to the command loop during a search.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/chessboard.h"

class Shell;

class ChessBoardUCI : public ChessBoard {
  public:
    explicit ChessBoardUCI(Shell& shell) : shell_(shell) {}
    ~ChessBoardUCI() override = default;

    void onThinkStart() override {}
    void onBestMove() override;
    void onPositionChanged() override {}
    void onSearchInfo(int depth, const SearchPv& pv, uint64_t nodes, double elapsedMicros) override;
    void onSearchStart() override {}
    void onPositionSet() override {}
    void processInput() override;
    bool inputAvailable() override;

  private:
    // The search found no move: what each protocol expects instead of a move line.
    void reportNoMove();

    Shell& shell_;
};

// The three forms of a search report, written into `out`. The score is the variation's first.
// UCI and xboard lines carry no line feed; the console line ends with one.
void formatUciReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                     double elapsedMicros);
void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros);
void formatConsoleReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                         double elapsedMicros);
