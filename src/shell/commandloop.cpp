#include "shell/commandloop.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "book/bookfile.h"
#include "engine/chessboard.h"
#include "engine/engine.h"
#include "engine/output.h"

// ---- The shell ---------------------------------------------------------------------------

Shell::Shell(int inputFd, std::string configFile)
    : console_(inputFd), configFile_(std::move(configFile)) {}

Shell::~Shell() {
    shutDown();
}

uint32_t configuredHashSize(const IniFile& config) {
    int megabytes = config.readInt(CONFIG_SECTION, "Hash", 128);
    return megabytes < 0 ? 0u : uint32_t(megabytes); // the table clamps to what it can hold
}

EngineSettings Shell::configuredSettings() const {
    IniFile config(configFile_);
    EngineSettings settings;
    settings.hashMegabytes = configuredHashSize(config);
    settings.book = config.readInt(CONFIG_SECTION, "Book", 0) == 1;
    settings.bookFile = config.readText(CONFIG_SECTION, "BookFile", settings.bookFile);
    settings.debugLogFile = config.readText(CONFIG_SECTION, "DebugLogFile", "");
    settings.threads =
        uint32_t(clampNumber(config.readInt(CONFIG_SECTION, "Threads", 1), 1, MAX_THREADS));
    settings.syzygyPath = config.readText(CONFIG_SECTION, "SyzygyPath", "");
    if (settings.syzygyPath == "<empty>") settings.syzygyPath.clear();
    settings.syzygyProbeDepth = uint32_t(clampNumber(
        config.readInt(CONFIG_SECTION, "SyzygyProbeDepth", 1), 1, SYZYGY_PROBE_DEPTH_MAX));
    const std::string rule = config.readText(CONFIG_SECTION, "Syzygy50MoveRule", "1");
    settings.syzygy50MoveRule = rule != "0" && rule != "false";
    settings.syzygyProbeLimit =
        uint32_t(clampNumber(config.readInt(CONFIG_SECTION, "SyzygyProbeLimit", 7), 0, 7));
    return settings;
}

void startToolEngine(ChessBoard& engine, const EngineSettings& settings) {
    engine.startEngine(settings.hashMegabytes);
    engine.newGame();
    engine.setThreads(settings.threads);
    engine.useBook(false);
}

Engine& Shell::createEngine(bool mayLoadBook) {
    EngineSettings settings = configuredSettings();
    settings.book = settings.book && mayLoadBook;
    return createEngine(settings);
}

Engine& Shell::createEngine(EngineSettings& settings, const char** bookProblem) {
    engine.reset(); // the old table goes before the new one is allocated
    engine = std::make_unique<Engine>();
    engine->onReport([this](const SearchReport& report) {
        if (ProtocolSession* current = session()) current->report(report);
    });
    engine->onMove([this](const MoveReport& move) {
        if (ProtocolSession* current = session()) current->reportBestMove(move);
    });
    // A command waiting for the end of the search is carried out now.
    engine->onIdle([this] { console_.wake(); });
#ifdef TARVOK_NO_THREADS
    engine->setPollHook([this] { takeInputWhileThinking(); });
#endif
    engine->start(settings.hashMegabytes);
    engine->newGame();
    engine->setChess960(settings.chess960);
    engine->setThreads(settings.threads);
    loadTablebases(settings.syzygyPath);
    applySearchSettings(settings);
    const char* problem = engine->loadBook(settings.book, settings.bookFile);
    if (bookProblem) *bookProblem = problem;
    return *engine;
}

void Shell::shutDown() {
    // The engine stops its search and delivers its move before it goes.
    engine.reset();
    inputLine.reset();
}

bool Shell::openInput() {
    inputLine.reset(new (std::nothrow) char[INPUT_LINE_SIZE]);
    longLine_.reset(new (std::nothrow) char[LONG_LINE_SIZE]);
    if (!inputLine || !longLine_ || !console_.start()) return false;
    std::memset(inputLine.get(), 0, INPUT_LINE_SIZE);
    return true;
}

int Shell::runEngineMode() {
    if (!openInput()) {
        std::fputs("out of memory\n", stderr);
        return 0;
    }
    // Every answer must reach the GUI at once.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    protocol = ProtocolNone;
    // tarvok.ini's log starts before the first line, so that an xboard session, which has no
    // option to name one, is logged whole.
    openDebugLog(configuredSettings().debugLogFile);
    char banner[64];
    std::snprintf(banner, sizeof banner, "Tarvok %s by Quelbrin", TARVOK_VERSION);
    writeLine(banner);
    runCommands();
    shutDown();
    return 1;
}

void Shell::runCommands() {
    while (!quitRequested) step();
    runWaitingCommandsBeforeLeaving();
}

bool Shell::engineIdle() const {
    return !engine || !engine->thinking();
}

void Shell::step() {
    if (engineIdle()) {
        // The search has ended: what waited for it comes first, in order, then the session's
        // own search (xboard's analysis), and only then the next line.
        if (!held_.empty()) {
            runWaitingCommand();
            return;
        }
        ProtocolSession* current = session();
        if (current && current->idleSearchDue()) {
            current->runIdleSearch();
            return;
        }
    } else {
        // While the engine thinks a line is read as soon as it is whole; the end of the
        // search wakes the loop too, for the commands that wait for it.
        console_.waitForLineOrWake();
        // A line read once the search has ended comes after what waited for it: the loop
        // carries that out first, and reads the line then. So does a line that comes after
        // the move line (the GUI may answer it at once, while the helper threads unwind).
        if (!console_.inputAvailable() || engineIdle()) return;
        if (engine->moveDelivered() && !held_.empty()) {
            engine->waitUntilIdle();
            return;
        }
    }
    if (!readAndDispatch()) endOfInput();
}

void Shell::runWaitingCommand() {
    const std::string line = std::move(held_.front());
    held_.pop_front();
    runningHeld_ = true;
    dispatch(line.c_str());
    runningHeld_ = false;
}

void Shell::runWaitingCommandsBeforeLeaving() {
    // They came before any quit or end of the input, so they are carried out even then; a
    // search among them is stopped at once and still gives its move.
    while (!held_.empty()) {
        if (engine) engine->waitUntilIdle();
        runWaitingCommand();
        if (engine) engine->stop();
    }
    if (engine) engine->waitUntilIdle();
}

void Shell::writeLine(const char* line) {
    std::lock_guard<std::mutex> lock(outputMutex_);
    sendCommand("%s", line);
    debugLog_.lineWritten(line);
}

void Shell::applySearchSettings(EngineSettings& settings) {
    settings.tablebases = tablebaseUse(settings);
    engine->setSearchSettings(settings);
}

bool Shell::openDebugLog(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(outputMutex_);
    return debugLog_.open(fileName);
}

std::string Shell::debugLogFile() {
    std::lock_guard<std::mutex> lock(outputMutex_);
    return debugLog_.fileName();
}

bool Shell::readAndDispatch() {
    // After quit (or the end of the input) nothing more is read.
    if (quitRequested) return false;
    if (!inputLine || !console_.readLine(inputLine.get(), INPUT_LINE_SIZE)) return false;
    char* line = continuedPositionLine();
    line[std::strcspn(line, "\n")] = '\0';
    {
        std::lock_guard<std::mutex> lock(outputMutex_);
        debugLog_.lineRead(line);
    }
    if (line[0] == '\0') return true;
    dispatch(line);
    return true;
}

char* Shell::continuedPositionLine() {
    char* line = inputLine.get();
    const size_t length = std::strlen(line);
    if (protocol != ProtocolUci || length < INPUT_LINE_SIZE - 1 || line[length - 1] == '\n' ||
        !startsWith(line, "position "))
        return line;
    // The rest of the line has begun to arrive: reading it waits at most for its end.
    std::memcpy(longLine_.get(), line, length);
    if (!console_.readLine(longLine_.get() + length, LONG_LINE_SIZE - length))
        longLine_[length] = '\0';
    return longLine_.get();
}

void Shell::dispatch(const char* line) {
    switch (protocol) {
    case ProtocolUci:
        if (!handleUciCommand(line)) quitRequested = true;
        break;
    case ProtocolXboard:
        if (!handleXboardCommand(line)) quitRequested = true;
        break;
    case ProtocolNone:
        if (std::strcmp(line, "uci") == 0) {
            protocol = ProtocolUci;
            handleUciCommand(line);
        } else if (std::strcmp(line, "xboard") == 0) {
            protocol = ProtocolXboard;
            handleXboardCommand(line);
        } else {
            quitRequested = true; // an unknown first command ends the program unanswered
        }
        break;
    }
}

void Shell::takeInputWhileThinking() {
    // The search may be that of a command that waited (a go after a stop): the lines read now
    // are new ones, which wait behind it like any other.
    const bool runningHeld = runningHeld_;
    runningHeld_ = false;
    while (!quitRequested && console_.inputAvailable())
        if (!readAndDispatch()) endOfInput();
    runningHeld_ = runningHeld;
}

void Shell::endOfInput() {
    // Nobody is left to send commands: leave as quit would, letting a search deliver its move.
    if (engine) engine->stop();
    quitRequested = true;
}

bool Shell::holdWhileThinking(const char* line) {
    // Behind a command that waits, a new one waits too, even when the search has just ended:
    // the order of the commands is the GUI's.
    if (runningHeld_ || (engineIdle() && held_.empty())) return false;
    held_.emplace_back(line);
    return true;
}

ProtocolSession* Shell::session() {
    switch (protocol) {
    case ProtocolUci:
        return &uci;
    case ProtocolXboard:
        return &xboard;
    case ProtocolNone:
        break;
    }
    return nullptr;
}
