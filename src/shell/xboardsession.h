// The xboard session: the feature line, game control from the GUI, the clock commands, and
// thinking after the opponent's move or on go; thinking lines, move and result lines.
#pragma once

#include <cstdint>

#include "shell/session.h"

// The xboard clocks as the GUI last sent them: `time` names the engine's own clock and `otim`
// the opponent's, whichever side is to move when they arrive. They are put on the side to
// move and the other side when thinking starts, so that both orders of the commands work.
struct XboardClocks {
    uint32_t ownMs = 0;
    uint32_t opponentMs = 0;
    bool haveOwn = false;
    bool haveOpponent = false;
};

class XboardSession : public ProtocolSession {
  public:
    using ProtocolSession::ProtocolSession;

    bool handleCommand(const char* line) override;
    void reportBestMove(ChessBoardUCI& engine, bool print) override;
    void reportSearch(int depth, const SearchPv& pv, uint64_t nodes, double elapsedMicros) override;

    // The engine's move line has been printed (or suppressed): one move less in the control,
    // and a new control after its last move.
    void countControlMove() {
        if (movesPerControl == 0) return;
        movesLeftInControl = movesLeftInControl > 1 ? movesLeftInControl - 1 : movesPerControl;
    }

    // Moves are recorded, not answered.
    bool forceMode = false;
    uint32_t movesPerControl = 0;
    uint32_t movesLeftInControl = 0;
    XboardClocks clocks;

  private:
    void start(const char* line);
    void undo(const char* line);
    void force(const char* line);
    void go(const char* line);
    void newGame(const char* line);
    void time(const char* line);
    void otim(const char* line);
    void ping(const char* line);
    void st(const char* line);
    void sd(const char* line);
    void level(const char* line);
    void setboard(const char* line);
    void move(const char* line);
    void think();
};

// A thinking line (without its line feed), written into `out`. The score is the variation's
// first.
void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros);
