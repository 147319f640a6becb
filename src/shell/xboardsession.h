// The xboard session: the feature line, game control from the GUI, the clock commands, and
// thinking after the opponent's move or on go; thinking lines, move and result lines.
#pragma once

#include <cstdint>

#include "board/castling.h"
#include "search/limits.h"
#include "shell/enginesettings.h"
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
    void reportBestMove(const MoveReport& move) override;
    void report(const SearchReport& report) override;
    bool idleSearchDue() const override { return analysis.active && analysis.restartDue; }
    void runIdleSearch() override;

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
    // The limits of the game as st, sd, level and the clocks left them; each search is handed
    // a copy.
    const SearchLimits& limits() const { return limits_; }
    // Analysis mode: like force mode, but the engine thinks about the position on the board
    // (without end) and starts again whenever the GUI changes something.
    struct Analysis {
        bool active = false;
        bool restartDue = false;
        uint32_t legalMoves = 0; // of the position under analysis, for the status line
    } analysis;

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
    void variant(const char* line);
    void castlingMove(const char* line);
    void move(const char* line);
    void removeFullMove(const char* line);
    void memory(const char* line);
    void cores(const char* line);
    // egtpath syzygy PATH: the endgame tables' folders; another kind of table is not read.
    void egtPath(const char* line);
    void moveNow(const char* line);
    void startAnalysis(const char* line);
    void exitAnalysis(const char* line);
    void analysisStatus(const char* line);
    void protover(const char* line);
    void think();
    // A depth from sd applies beside the time control, when the game has one (level or st).
    void keepDepthBesideTime();

    // ---- Options (shell/xboardoptions.cpp) ------------------------------------------------
    struct Option;
    static const Option options[];
    // The feature option lines of the settings, with their values now.
    void sendOptionFeatures() const;
    void setOption(const char* line);
    void reloadBook();
    void applySearchSettings();
    void openDebugLog();

    SearchLimits limits_ = newGameLimits();
    // Whether the game has a time control (level or st) and a depth (sd) since the last new.
    bool timeGiven_ = false;
    bool depthGiven_ = false;
    // The settings the options change; tarvok.ini's at the xboard line.
    EngineSettings settings_;
};

// The score of a thinking line: centipawns, or xboard's 100000 + N for a mate in N moves and
// -100000 - N for being mated in N.
int xboardScore(int score);

// A thinking line (without its line feed), written into `out`. The score is the variation's
// first.
void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros);
// The same with castling as the game's rules write it.
void formatXboardReport(char* out, size_t size, int depth, const SearchPv& pv, uint64_t nodes,
                        double elapsedMicros, const CastlingRules* castling);
