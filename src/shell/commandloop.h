// The shell around the engine: engine mode's command loop, protocol detection from the first
// line, the protocol handlers, the one engine object, and the commands that wait while the
// engine thinks. One Shell exists per process; it holds all the shell's state.
//
// The loop keeps reading while the engine thinks on its search thread. A command that may act
// during a search (stop, quit, isready, ping, ponderhit, the clocks, xboard's . and ?) acts at
// once; any other waits in arrival order, behind the ones already waiting, and is carried out
// once the search has ended. So a waiting command never keeps a later stop from being read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "shell/console.h"
#include "shell/debuglog.h"
#include "shell/enginesettings.h"
#include "shell/inifile.h"
#include "shell/ucisession.h"
#include "shell/xboardsession.h"

class ChessBoard;
class Engine;

enum Protocol : int { ProtocolNone = 0, ProtocolUci = 1, ProtocolXboard = 2 };

// One command line occupies at most INPUT_LINE_SIZE - 1 characters; longer lines arrive in
// pieces.
constexpr size_t INPUT_LINE_SIZE = 4096;
// A UCI position line names every move of the game, so a long game needs a longer line: such a
// line is read on past the input line, up to LONG_LINE_SIZE - 1 characters (6000 half-moves of
// five characters and the start position fit easily).
constexpr size_t LONG_LINE_SIZE = 65536;

class Shell {
  public:
    // Reads commands from `inputFd` and settings from `configFile`.
    explicit Shell(int inputFd = 0, std::string configFile = CONFIG_FILE);
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // Engine mode: banner, command loop, shut-down. Returns the process exit status.
    int runEngineMode();
    // Creates the input line, zero-filled, and starts reading the input; false when the
    // memory (or the reading thread) cannot be had. Engine mode does it first.
    bool openInput();

    // The command loop until quit or the end of the input, and what waited for a search
    // carried out after it (runEngineMode is the banner, this and the shut-down).
    void runCommands();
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
    // In a build without threads the engine thinks on this thread: the lines that have come
    // are read and dispatched from its polls, as the loop would dispatch them.
    void takeInputWhileThinking();

    // A fresh engine for a protocol (with the book when the configuration asks for it); an
    // existing one is released first. The engine is started with the configured hash size, a
    // new game is set up, and its reports go to the session of the protocol in use.
    Engine& createEngine(bool mayLoadBook);
    // The same with these settings, whose tables are loaded and their use (`tablebases`) set
    // as the engine searches with it. `bookProblem`, when given, receives why the book could
    // not be read (null when it was, or when no book was asked for).
    Engine& createEngine(EngineSettings& settings, const char** bookProblem = nullptr);
    // The settings the search reads handed to the engine, with their use of the tables loaded
    // (`tablebases`) worked out from them first: the one way a session changes them.
    void applySearchSettings(EngineSettings& settings);
    // The settings tarvok.ini gives, read anew.
    EngineSettings configuredSettings() const;
    // Stops, releases and destroys the engine object and releases the input line.
    void shutDown();

    std::unique_ptr<Engine> engine;
    std::unique_ptr<char[]> inputLine;
    bool quitRequested = false;
    Protocol protocol = ProtocolNone;
    UciSession uci{*this};
    XboardSession xboard{*this};

    // Keeps the line for after the search when the engine is thinking. True when it was kept.
    bool holdWhileThinking(const char* line);
    bool nothingHeld() const { return held_.empty(); }

    // One line to the GUI, and to the debug log when one is open; from any thread, one line
    // at a time.
    void writeLine(const char* line);
    // The log of the conversation (it shares the lock of the output).
    bool openDebugLog(const std::string& fileName);
    std::string debugLogFile();

  private:
    // What the loop does next: carry out a command that waited, start the session's own
    // search, or read a line (while the engine thinks: as soon as one arrives, or until the
    // search ends when commands wait for that).
    void step();
    bool engineIdle() const;
    // The line just read, or the whole of a UCI position line that ran past it.
    char* continuedPositionLine();
    // Leaving: what waited is still carried out, a search among it stopped at once.
    void runWaitingCommandsBeforeLeaving();
    void runWaitingCommand();

    ConsoleInput console_;
    std::string configFile_;
    std::deque<std::string> held_;
    bool runningHeld_ = false;
    std::unique_ptr<char[]> longLine_; // LONG_LINE_SIZE bytes
    std::mutex outputMutex_;
    // Every line read and written in engine mode, when a log file is named.
    DebugLog debugLog_;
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

// The game core of a command-line tool, started as the configuration of engine mode would
// start it (hash size, a new game), without a book.
void startToolEngine(ChessBoard& engine, const EngineSettings& settings);
