#include "shell/commandloop.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "book/bookfile.h"
#include "engine/chessboard.h"
#include "engine/output.h"
#include "shell/frontend.h"

// ---- Held commands ---------------------------------------------------------------------

bool HeldCommands::allocate() {
    if (!storage_) storage_.reset(new (std::nothrow) char[CAPACITY * LONG_LINE_SIZE]);
    clear();
    return storage_ != nullptr;
}

bool HeldCommands::push(const char* line) {
    if (!storage_ || full()) return false;
    char* slot = &storage_[size_t((first_ + count_) % CAPACITY) * LONG_LINE_SIZE];
    std::snprintf(slot, LONG_LINE_SIZE, "%s", line);
    ++count_;
    return true;
}

bool HeldCommands::pop(char* out) {
    if (empty()) return false;
    const char* slot = &storage_[size_t(first_) * LONG_LINE_SIZE];
    std::memcpy(out, slot, std::strlen(slot) + 1);
    first_ = (first_ + 1) % CAPACITY;
    --count_;
    return true;
}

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
    return settings;
}

const char* loadEngineBook(ChessBoard& engine, const EngineSettings& settings) {
    engine.openingBook.clear();
    engine.polyglotBook.clear();
    if (!settings.book) return nullptr;
    engine.useBook(true); // set whether or not the file can be read
    return loadBookFile(settings.bookFile, engine.openingBook, engine.polyglotBook);
}

ChessBoardUCI& Shell::createEngine(bool mayLoadBook) {
    EngineSettings settings = configuredSettings();
    settings.book = settings.book && mayLoadBook;
    return createEngine(settings);
}

ChessBoardUCI& Shell::createEngine(const EngineSettings& settings, const char** bookProblem) {
    if (engine) engine->releaseEngine();
    engine.reset(); // the old table goes before the new one is allocated
    engine.reset(new ChessBoardUCI(*this));
    engine->startEngine(settings.hashMegabytes);
    engine->newGame();
    engine->setMoveOverhead(settings.moveOverheadMs);
    engine->setMultiPv(settings.multiPv);
    engine->setStrength(settings.limitStrength, settings.elo);
    engine->setAnalyseMode(settings.analyseMode);
    engine->setThreads(settings.threads);
    const char* problem = loadEngineBook(*engine, settings);
    if (bookProblem) *bookProblem = problem;
    return *engine;
}

void Shell::shutDown() {
    if (engine) {
        engine->stopThinking();
        engine->releaseEngine();
        engine.reset();
    }
    inputLine.reset();
}

bool Shell::openInput() {
    inputLine.reset(new (std::nothrow) char[INPUT_LINE_SIZE]);
    heldLine_.reset(new (std::nothrow) char[LONG_LINE_SIZE]);
    longLine_.reset(new (std::nothrow) char[LONG_LINE_SIZE]);
    if (!inputLine || !heldLine_ || !longLine_ || !held_.allocate() || !console_.start())
        return false;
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
    debugLog.open(configuredSettings().debugLogFile);
    char banner[64];
    std::snprintf(banner, sizeof banner, "Tarvok %s by Quelbrin", TARVOK_VERSION);
    sendCommand("%s", banner);
    debugLog.lineWritten(banner);
    while (!quitRequested)
        if (!readAndDispatch()) endOfInput();
    shutDown();
    return 1;
}

bool Shell::readAndDispatch() {
    // After quit (or the end of the input) nothing more is read; a search still running, one
    // of the commands that waited for the search before, takes this as its stop.
    if (quitRequested) return false;
    if (!inputLine || !console_.readLine(inputLine.get(), INPUT_LINE_SIZE)) return false;
    char* line = continuedPositionLine();
    line[std::strcspn(line, "\n")] = '\0';
    debugLog.lineRead(line);
    if (line[0] == '\0') return true;
    ++dispatchDepth_;
    dispatch(line);
    --dispatchDepth_;
    // Only the outermost dispatch, with no search left on the stack, carries out what waited
    // and starts the session's own searches.
    if (dispatchDepth_ == 0) {
        runHeldCommands();
        runIdleSearches();
    }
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

void Shell::endOfInput() {
    // Nobody is left to send commands: leave as quit would, letting a search deliver its move.
    if (engine) engine->stopThinking();
    quitRequested = true;
}

bool Shell::inputAvailable() {
    // The command-line tools take no commands: only engine mode reads its input.
    if (!inputLine) return false;
    // Leaving: the search is told at once (readAndDispatch reads nothing and stops it).
    if (quitRequested) return true;
    // With the store of held lines full, a flood of commands has already stopped the search
    // (see holdWhileThinking); read nothing more until it has unwound.
    if (held_.full()) return false;
    return console_.inputAvailable();
}

bool Shell::holdWhileThinking(const char* line) {
    if (!engine || !engine->thinking) return false;
    held_.push(line);
    // Keep the last place free of doubt: when the store is full, the search ends now so that
    // the waiting commands can be carried out; nothing is read until then.
    if (held_.full()) engine->stopThinking();
    return true;
}

void Shell::runHeldCommands() {
    // They came before any quit or end of the input, so they are carried out even then; a
    // search among them stops at its first look at the input and still gives its move.
    while (heldLine_ && held_.pop(heldLine_.get())) {
        ++dispatchDepth_;
        dispatch(heldLine_.get());
        --dispatchDepth_;
    }
}

void Shell::runIdleSearches() {
    ProtocolSession* current = session();
    while (current && !quitRequested && current->idleSearchDue()) {
        // Lines read from inside this search are nested dispatches: they only wait here.
        ++dispatchDepth_;
        current->runIdleSearch();
        --dispatchDepth_;
        runHeldCommands();
    }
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
