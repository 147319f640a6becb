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

  private:
    void handshake(const char* line);
    void ready(const char* line);
    void newGame(const char* line);
    void position(const char* line);
    void go(const char* line);
};

// The limits and clocks of a UCI go line: movesToGo 0, then each parameter in turn; the last
// limit word decides the limit mode, none leaves it as it was.
void readGoParameters(ChessBoard& engine, const char* line);

// An info line (without its line feed), written into `out`. The score is the variation's first.
void formatUciReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                     double elapsedMicros);
