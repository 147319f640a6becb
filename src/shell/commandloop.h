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
#include "shell/debuglog.h"
#include "shell/enginesettings.h"
#include "shell/inifile.h"
#include "shell/ucisession.h"
#include "shell/xboardsession.h"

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
    bool handleUciCommand(const char* line) { return uci.handleCommand(line); }
    bool handleXboardCommand(const char* line) { return xboard.handleCommand(line); }
    // The session of the protocol in use, or null before the first command decided it.
    ProtocolSession* session();

    // The input has ended: the program ends as on quit, a running search stops first.
    void endOfInput();
    // Whether the search should hand a line over now. Never blocks.
    bool inputAvailable();

    // A fresh engine object for a protocol (with the book when the configuration asks for
    // it) or for a command-line tool; an existing one is released first. The engine is
    // started with the configured hash size and a new game is set up.
    ChessBoardUCI& createEngine(bool mayLoadBook);
    // The same with these settings. `bookProblem`, when given, receives why the book could
    // not be read (null when it was, or when no book was asked for).
    ChessBoardUCI& createEngine(const EngineSettings& settings, const char** bookProblem = nullptr);
    // The settings tarvok.ini gives, read anew.
    EngineSettings configuredSettings() const;
    // Stops, releases and destroys the engine object and releases the input line.
    void shutDown();

    std::unique_ptr<ChessBoardUCI> engine;
    std::unique_ptr<char[]> inputLine;
    bool quitRequested = false;
    Protocol protocol = ProtocolNone;
    UciSession uci{*this};
    XboardSession xboard{*this};
    // Every line read and written in engine mode, when a log file is named.
    DebugLog debugLog;

    // Keeps the line for later when the engine is thinking. True when it was kept.
    bool holdWhileThinking(const char* line);
    bool nothingHeld() const { return held_.empty(); }

  private:
    // The line just read, or the whole of a UCI position line that ran past it.
    char* continuedPositionLine();
    // Carries out the kept lines in order, once no search runs.
    void runHeldCommands();
    // The searches the session runs between commands, each followed by the commands that
    // arrived during it, until none is due or the program is leaving.
    void runIdleSearches();

    ConsoleInput console_;
    std::string configFile_;
    HeldCommands held_;
    std::unique_ptr<char[]> heldLine_; // LONG_LINE_SIZE bytes, as are the two below
    std::unique_ptr<char[]> longLine_;
    int dispatchDepth_ = 0;
};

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

// The hash size in megabytes from the configuration file (128 when not given).
uint32_t configuredHashSize(const IniFile& config);

// Empties the engine's book and, when the settings ask for one, loads it from its file. Null
// when that worked (or no book was asked for), else why the file could not be used; the
// engine then plays without a book.
const char* loadEngineBook(ChessBoard& engine, const EngineSettings& settings);
