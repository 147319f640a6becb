// The UCI session: the handshake, positions from the GUI, the parameters of go, and the
// commands that reach the engine while it thinks; info and bestmove lines.
#pragma once

#include "board/castling.h"
#include "engine/output.h"
#include "search/limits.h"
#include "search/report.h"
#include "search/wdlmodel.h"
#include "shell/enginesettings.h"
#include "shell/session.h"

class Engine;

class UciSession : public ProtocolSession {
  public:
    using ProtocolSession::ProtocolSession;

    bool handleCommand(const char* line) override;
    void reportBestMove(const MoveReport& move) override;
    void report(const SearchReport& report) override;

    // The limits of the game as the go lines left them: a go line without a limit word keeps
    // the last one's, and the clocks stay until a go sends them again.
    const SearchLimits& limits() const { return limits_; }

    // An "info string" line: a note to the GUI's user that is no search report.
    void infoString(const char* format, ...) const TARVOK_PRINTF_FORMAT(2, 3);

  private:
    void handshake(const char* line);
    void reportBookLoaded();
    void ponderHit(const char* line);
    void showBoard(const char* line);
    void showEval(const char* line);
    void ready(const char* line);
    void newGame(const char* line);
    void position(const char* line);
    void go(const char* line);
    // "bench [DEPTH]": the engine's bench, as on the command line.
    void bench(const char* line);

    // ---- Options (shell/ucioptions.cpp) ----------------------------------------------------
    // One line of the options table (name, type, range, default, what it sets).
    struct Option;
    static const Option options[];
    // The option lines of the handshake, with the defaults that tarvok.ini gives.
    void listOptions(const EngineSettings& defaults) const;
    void setOption(const char* line);
    // The engine of a handshake: the settings of tarvok.ini with the options the GUI chose
    // so far laid over them, for the options outlive a new handshake. Answers why the book
    // could not be read, or null.
    const char* startEngine(EngineSettings& defaults);
    void reportBookProblem(const std::string& file, const char* problem) const;
    // What a changed option does to the running engine.
    void resizeTable();
    void reloadBook();
    void clearTable();
    // The settings the search reads (overhead, lines, strength, analysis mode, the tables'
    // use), handed to the engine as they are now.
    void applySearchSettings();
    void setChess960();
    // Logs to the file the settings name from now on (none when empty), unless it is the
    // file in use already.
    void openDebugLog();
    void setThreads();
    // Loads the table path of the settings and says what it found; clearing it says nothing.
    void loadSyzygyPath();
    void reportTablebases(const TablebaseLoad& load) const;
    // Names the table size in use at the first search after a new game or a new table.
    void reportTableSizeIfDue();

    SearchLimits limits_ = newGameLimits();
    EngineSettings settings_;    // the options' values, once a handshake has read tarvok.ini
    uint32_t chosenOptions_ = 0; // bit i: options[i] was set by the GUI
    bool tableReportDue_ = true;
};

// The limits of a go line for the engine's position (shell/gowords.h). True when it asks to
// ponder.
bool readGoParameters(SearchLimits& limits, Engine& engine, const char* line);

// What a report adds when the tables or the chances are asked for: tbhits while a table
// path is in use, and wdl W D L with UCI_ShowWDL.
struct UciReportExtras {
    bool tablebases = false;
    uint64_t tbHits = 0;
    bool showWdl = false;
    WdlChances wdl{0, 0, 0};
};
// An info line (without its line feed), written into `out`. The score is the variation's first.
// `line` above 0 is the line's number among several (multipv), 0 a search of one line.
void formatUciReport(char* out, size_t size, int depth, int selDepth, const SearchPv& pv,
                     uint64_t nodes, double elapsedMicros, int line = 0,
                     const CastlingRules* castling = nullptr,
                     const UciReportExtras& extras = UciReportExtras{});
