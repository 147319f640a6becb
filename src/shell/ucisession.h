// The UCI session: the handshake, positions from the GUI, the parameters of go, and the
// commands that reach the engine while it thinks; info and bestmove lines.
#pragma once

#include "shell/session.h"

class ChessBoard;

class UciSession : public ProtocolSession {
  public:
    using ProtocolSession::ProtocolSession;

    bool handleCommand(const char* line) override;
    void reportBestMove(ChessBoardUCI& engine, bool print) override;
    void reportSearch(int depth, const SearchPv& pv, uint64_t nodes, double elapsedMicros) override;
    void reportProgress(ChessBoardUCI& engine, uint64_t nodes, double elapsedMicros) override;
    void reportRootMove(Move move, int number) override;

  private:
    void handshake(const char* line);
    void reportBook();
    void ponderOption(const char* line);
    void ponderHit(const char* line);
    void showBoard(const char* line);
    void showEval(const char* line);
    void ready(const char* line);
    void newGame(const char* line);
    void position(const char* line);
    void go(const char* line);

    // The GUI's Ponder option: whether the move line names the expected reply.
    bool ponderOn_ = false;
};

// The limits and clocks of a UCI go line: movesToGo 0, no mate sought, every root move, not
// pondering; then each parameter in turn. The last limit word decides the limit mode, none
// leaves it as it was, except that `mate N` alone searches to the depth of such a mate.
// `searchmoves` takes the legal moves that follow it, each once.
void readGoParameters(ChessBoard& engine, const char* line);

// An info line (without its line feed), written into `out`. The score is the variation's first.
void formatUciReport(char* out, size_t size, int depth, int selDepth, const SearchPv& pv,
                     uint64_t nodes, double elapsedMicros);
