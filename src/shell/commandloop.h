// The shell around the engine: engine mode's command loop, protocol detection from the first
// line, the protocol handlers, the one engine object, and the commands that wait while the
// engine thinks. One Shell exists per process; it holds all the shell's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "shell/console.h"
#include "shell/inifile.h"

class ChessBoard;
class ChessBoardUCI;

enum Protocol : int { ProtocolNone = 0, ProtocolUci = 1, ProtocolXboard = 2 };

// One command line occupies at most INPUT_LINE_SIZE - 1 characters; longer lines arrive in
// pieces.
constexpr size_t INPUT_LINE_SIZE = 4096;
// A UCI position line names every move of the game, so a long game needs a longer line: such a
// line is read on past the input line, up to LONG_LINE_SIZE - 1 characters (6000 half-moves of
// five characters and the start position fit easily).
constexpr size_t LONG_LINE_SIZE = 65536;

// Command lines that arrived while the engine was thinking and must not act inside the
// search: kept in arrival order in storage set aside before any search starts, and carried
// out once the search has ended.
class HeldCommands {
  public:
    static constexpr int CAPACITY = 32;

    bool allocate();
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == CAPACITY; }
    // False when full or not allocated.
    bool push(const char* line);
    // Copies the oldest line into `out` (LONG_LINE_SIZE bytes) and drops it.
    bool pop(char* out);
    void clear() { first_ = count_ = 0; }

  private:
    std::unique_ptr<char[]> storage_; // CAPACITY lines of LONG_LINE_SIZE bytes
    int first_ = 0;
    int count_ = 0;
};

// The xboard clocks as the GUI last sent them: `time` names the engine's own clock and `otim`
// the opponent's, whichever side is to move when they arrive. They are put on the side to
// move and the other side when thinking starts, so that both orders of the commands work.
struct XboardClocks {
    uint32_t ownMs = 0;
    uint32_t opponentMs = 0;
    bool haveOwn = false;
    bool haveOpponent = false;
};

// What an xboard session keeps between commands: force mode (moves are recorded, not answered),
// the moves of the time control and the clocks the GUI sent.
struct XboardSession {
    bool forceMode = false;
    uint32_t movesPerControl = 0;
    uint32_t movesLeftInControl = 0;
    XboardClocks clocks;

    // The engine's move line has been printed (or suppressed): one move less in the control,
    // and a new control after its last move.
    void countControlMove() {
        if (movesPerControl == 0) return;
        movesLeftInControl = movesLeftInControl > 1 ? movesLeftInControl - 1 : movesPerControl;
    }
};

class Shell;

// One line of a protocol's command table: the command word and how a line is matched to it,
// whether the command waits while the engine thinks, whether it needs an engine, and what
// carries it out (nothing, for a command that is accepted and ignored). A line takes the first
// rule that matches it; a line no rule matches is ignored.
struct CommandRule {
    enum Match : uint8_t {
        Exact,           // the whole line is the word
        Prefix,          // the line starts with the word (which may end in a blank)
        WordOrArguments, // the word alone or followed by a blank
        CoordinateMove,  // the line starts with a from and a to square; no word
    };
    const char* word;
    Match match;
    bool heldWhileThinking;
    bool needsEngine;
    void (Shell::*handler)(const char* line);

    bool matches(const char* line) const;
};

class Shell {
  public:
    // Reads commands from `inputFd` and settings from `configFile`.
    explicit Shell(int inputFd = 0, std::string configFile = CONFIG_FILE);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Engine mode: banner, command loop, shut-down. Returns the process exit status.
    int runEngineMode();
    // Creates the input line and the store of held commands, zero-filled; false when the
    // memory cannot be had. Engine mode does it first.
    bool openInput();

    // Reads one line and hands it to the protocol. False only when nothing could be read,
    // and once the program is leaving (after quit or the end of the input).
    bool readAndDispatch();
    // One line, without its line feed. Decides the protocol on the first non-empty line.
    void dispatch(const char* line);
    // Both return false only for quit.
    bool handleUciCommand(const char* line);
    bool handleXboardCommand(const char* line);

    // The input has ended: the program ends as on quit, a running search stops first.
    void endOfInput();
    // Whether the search should hand a line over now. Never blocks.
    bool inputAvailable();

    // A fresh engine object for a protocol (with the book when the configuration asks for
    // it) or for a command-line tool; an existing one is released first. The engine is
    // started with the configured hash size and a new game is set up.
    ChessBoardUCI& createEngine(bool mayLoadBook);
    // Stops, releases and destroys the engine object and releases the input line.
    void shutDown();

    std::unique_ptr<ChessBoardUCI> engine;
    std::unique_ptr<char[]> inputLine;
    bool quitRequested = false;
    Protocol protocol = ProtocolNone;
    XboardSession xboard;

  private:
    // The line just read, or the whole of a UCI position line that ran past it.
    char* continuedPositionLine();
    // Keeps the line for later when the engine is thinking. True when it was kept.
    bool holdWhileThinking(const char* line);
    // Carries out the kept lines in order, once no search runs.
    void runHeldCommands();

    // Carries out the line by the first rule of the table that matches it.
    template <size_t N>
    void runCommand(const CommandRule (&rules)[N], const char* line);

    // Both protocols
    void stopSearch(const char* line);
    void perftCommand(const char* line);
    void divideCommand(const char* line);
    // UCI
    void uciHandshake(const char* line);
    void uciReady(const char* line);
    void uciNewGame(const char* line);
    void uciPosition(const char* line);
    void uciGo(const char* line);
    // xboard
    void xboardStart(const char* line);
    void xboardUndo(const char* line);
    void xboardForce(const char* line);
    void xboardGo(const char* line);
    void xboardNew(const char* line);
    void xboardTime(const char* line);
    void xboardOtim(const char* line);
    void xboardPing(const char* line);
    void xboardSt(const char* line);
    void xboardSd(const char* line);
    void xboardLevel(const char* line);
    void xboardSetboard(const char* line);
    void xboardMove(const char* line);
    void xboardThink();

    ConsoleInput console_;
    std::string configFile_;
    HeldCommands held_;
    std::unique_ptr<char[]> heldLine_; // LONG_LINE_SIZE bytes, as are the two below
    std::unique_ptr<char[]> longLine_;
    int dispatchDepth_ = 0;
};

template <size_t N>
void Shell::runCommand(const CommandRule (&rules)[N], const char* line) {
    for (const CommandRule& rule : rules) {
        if (!rule.matches(line)) continue;
        if (rule.heldWhileThinking && holdWhileThinking(line)) return;
        if (rule.needsEngine && !engine) return;
        if (rule.handler) (this->*rule.handler)(line);
        return;
    }
}

// ---- Reading command text ----------------------------------------------------------------

inline bool isCommand(const char* line, const char* word) {
    return std::strcmp(line, word) == 0;
}
inline bool startsWith(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}
// The text after the first blank of the line, or null when it has none.
inline const char* afterFirstBlank(const char* line) {
    const char* blank = std::strchr(line, ' ');
    return blank ? blank + 1 : nullptr;
}
// A number read like atoi (leading blanks, sign, digits; 0 without digits), in 64 bits so
// that a large value is seen as large instead of wrapping around.
inline int64_t readNumber(const char* text) {
    return text ? std::strtoll(text, nullptr, 10) : 0;
}
inline int64_t clampNumber(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : value > high ? high : value;
}

// The limits and clocks of a UCI go line: movesToGo 0, then each parameter in turn; the last
// limit word decides the limit mode, none leaves it as it was.
void readGoParameters(ChessBoard& engine, const char* line);

// The hash size in megabytes from the configuration file (128 when not given).
uint32_t configuredHashSize(const IniFile& config);
