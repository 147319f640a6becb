// The UCI options: one table of what a GUI may set (name, type, range, default, what it
// changes), the option lines of the handshake, and setoption. The values outlive a new
// handshake; tarvok.ini gives the defaults.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "engine/output.h"
#include "search/hashtable.h"
#include "search/searchroot.h"
#include "search/threads.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "shell/ucisession.h"

namespace {
enum class OptionType : uint8_t { Spin, Check, String, Button };

struct OptionValue {
    int64_t number = 0;
    std::string text;
};

// The table's size range; tarvok.ini's Hash may lie outside it (the table clamps), the
// option's default may not.
constexpr int64_t SMALLEST_HASH_MB = 2;
#ifdef __EMSCRIPTEN__
// A browser tab's program addresses at most 4 GB, and its memory never shrinks: a new table
// seldom fits where the old one was (it starts on a 2 MB boundary, and the helpers' stacks may
// lie above it), so it needs room of its own. A quarter of all leaves room for a second table of
// that size and for the stacks. Without threads the tab runs one searcher.
constexpr int64_t LARGEST_HASH_MB = 1024;
#ifdef __EMSCRIPTEN_PTHREADS__
constexpr int64_t LARGEST_THREADS = 32;
#else
constexpr int64_t LARGEST_THREADS = 1;
#endif
#else
constexpr int64_t LARGEST_HASH_MB = 2048;
constexpr int64_t LARGEST_THREADS = MAX_THREADS;
#endif
constexpr int64_t LARGEST_MOVE_OVERHEAD_MS = 5000;

bool sameWord(const char* text, size_t length, const char* word) {
    if (std::strlen(word) != length) return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The text between `first` and `last` without the blanks around it.
std::string trimmedText(const char* first, const char* last) {
    while (first < last && *first == ' ') ++first;
    while (last > first && last[-1] == ' ') --last;
    return std::string(first, size_t(last - first));
}

// Where the word "value" begins in "NAME value VALUE" (any case, between blanks or ending the
// line), or null.
const char* findValueWord(const char* text) {
    for (const char* blank = std::strchr(text, ' '); blank; blank = std::strchr(blank + 1, ' ')) {
        const char* word = blank + 1;
        if (sameWord(word, std::min<size_t>(std::strlen(word), 5), "value") &&
            (word[5] == ' ' || word[5] == '\0'))
            return word;
    }
    return nullptr;
}

// A whole decimal number and nothing else.
bool readWholeNumber(const std::string& text, int64_t& number) {
    if (text.empty()) return false;
    char* end = nullptr;
    number = std::strtoll(text.c_str(), &end, 10);
    return *end == '\0';
}
} // namespace

struct UciSession::Option {
    const char* name;
    OptionType type;
    int64_t min, max; // spin options only
    // The option's value in these settings: its default when they are tarvok.ini's.
    OptionValue (*valueIn)(const EngineSettings& settings);
    // Writes a value into the settings (null for a button).
    void (*setIn)(EngineSettings& settings, const OptionValue& value);
    // What the change does to the running engine (null when nothing).
    void (UciSession::*apply)();
};

const UciSession::Option UciSession::options[] = {
    {"Hash", OptionType::Spin, SMALLEST_HASH_MB, LARGEST_HASH_MB,
     [](const EngineSettings& s) {
         return OptionValue{clampNumber(s.hashMegabytes, SMALLEST_HASH_MB, LARGEST_HASH_MB), {}};
     },
     // The GUI's Hash is a ceiling (a tester running several engines counts on it), so the
     // table is the largest within it; kept as that size, which tarvok.ini's rounding up at a
     // new handshake leaves as it is.
     [](EngineSettings& s, const OptionValue& v) {
         s.hashMegabytes = HashTable::largestWithin(uint32_t(v.number));
     },
     &UciSession::resizeTable},
    // Search threads in all; a change made while the engine thinks waits for the search's end,
    // as every setoption does.
    {"Threads", OptionType::Spin, 1, LARGEST_THREADS,
     [](const EngineSettings& s) {
         return OptionValue{s.threads, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.threads = uint32_t(v.number); },
     &UciSession::setThreads},
    {"OwnBook", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.book ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.book = v.number != 0; },
     &UciSession::reloadBook},
    {"BookFile", OptionType::String, 0, 0,
     [](const EngineSettings& s) {
         return OptionValue{0, s.bookFile};
     },
     [](EngineSettings& s, const OptionValue& v) { s.bookFile = v.text; }, &UciSession::reloadBook},
    {"Clear Hash", OptionType::Button, 0, 0, nullptr, nullptr, &UciSession::clearTable},
    // Time the interface or the network loses on every move, kept back from the clock.
    {"Move Overhead", OptionType::Spin, 0, LARGEST_MOVE_OVERHEAD_MS,
     [](const EngineSettings& s) {
         return OptionValue{s.moveOverheadMs, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.moveOverheadMs = int32_t(v.number); },
     &UciSession::applySearchSettings},
    // Whether the GUI ponders: bestmove then names the reply to ponder on.
    {"Ponder", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.ponder ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.ponder = v.number != 0; }, nullptr},
    // Lines per iteration for analysis; 1 is the search for the move alone.
    {"MultiPV", OptionType::Spin, 1, MAX_LINES,
     [](const EngineSettings& s) {
         return OptionValue{s.multiPv, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.multiPv = uint32_t(v.number); },
     &UciSession::applySearchSettings},
    // The conversation with the GUI, for the user's bug reports (shell/debuglog.h).
    {"Debug Log File", OptionType::String, 0, 0,
     [](const EngineSettings& s) {
         return OptionValue{0, s.debugLogFile};
     },
     [](EngineSettings& s, const OptionValue& v) { s.debugLogFile = v.text; },
     &UciSession::openDebugLog},
    // A strength players can beat, on the rating scale the README names.
    {"UCI_LimitStrength", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.limitStrength ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.limitStrength = v.number != 0; },
     &UciSession::applySearchSettings},
    {"UCI_Elo", OptionType::Spin, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX,
     [](const EngineSettings& s) {
         return OptionValue{s.elo, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.elo = int32_t(v.number); },
     &UciSession::applySearchSettings},
    // Chess960 and double Chess960: the next position set up is read and written so.
    {"UCI_Chess960", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.chess960 ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.chess960 = v.number != 0; },
     &UciSession::setChess960},
    // The endgame tables: folders joined as the system joins paths (':', ';' on Windows).
    {"SyzygyPath", OptionType::String, 0, 0,
     [](const EngineSettings& s) {
         return OptionValue{0, s.syzygyPath};
     },
     [](EngineSettings& s, const OptionValue& v) { s.syzygyPath = v.text; },
     &UciSession::loadSyzygyPath},
    {"SyzygyProbeDepth", OptionType::Spin, 1, SYZYGY_PROBE_DEPTH_MAX,
     [](const EngineSettings& s) {
         return OptionValue{s.syzygyProbeDepth, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.syzygyProbeDepth = uint32_t(v.number); },
     &UciSession::applySearchSettings},
    {"Syzygy50MoveRule", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.syzygy50MoveRule ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.syzygy50MoveRule = v.number != 0; },
     &UciSession::applySearchSettings},
    {"SyzygyProbeLimit", OptionType::Spin, 0, 7,
     [](const EngineSettings& s) {
         return OptionValue{s.syzygyProbeLimit, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.syzygyProbeLimit = uint32_t(v.number); },
     &UciSession::applySearchSettings},
    // The chances as win/draw/loss per mille beside every score (search/wdlmodel.h).
    {"UCI_ShowWDL", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.showWdl ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.showWdl = v.number != 0; }, nullptr},
    // Set by a GUI while it analyses: the search's own view of every position, at full
    // strength, never a bare book move without a score.
    {"UCI_AnalyseMode", OptionType::Check, 0, 1,
     [](const EngineSettings& s) {
         return OptionValue{s.analyseMode ? 1 : 0, {}};
     },
     [](EngineSettings& s, const OptionValue& v) { s.analyseMode = v.number != 0; },
     &UciSession::applySearchSettings},
};

void UciSession::infoString(const char* format, ...) const {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sendCommand("info string %s", text);
}

const char* UciSession::startEngine(EngineSettings& defaults) {
    defaults = shell_.configuredSettings();
    EngineSettings settings = defaults;
    static_assert(std::size(options) <= 32, "one bit of chosenOptions_ per option");
    for (size_t i = 0; i < std::size(options); ++i)
        if ((chosenOptions_ >> i & 1) && options[i].setIn)
            options[i].setIn(settings, options[i].valueIn(settings_));
    settings_ = settings;
    const char* bookProblem = nullptr;
    shell_.createEngine(settings_, &bookProblem);
    limits_ = newGameLimits();
    tableReportDue_ = true;
    return bookProblem;
}

void UciSession::listOptions(const EngineSettings& defaults) const {
    for (const Option& option : options) {
        switch (option.type) {
        case OptionType::Spin:
            sendCommand("option name %s type spin default %" PRId64 " min %" PRId64 " max %" PRId64,
                        option.name, option.valueIn(defaults).number, option.min, option.max);
            break;
        case OptionType::Check:
            sendCommand("option name %s type check default %s", option.name,
                        option.valueIn(defaults).number ? "true" : "false");
            break;
        case OptionType::String: {
            const std::string text = option.valueIn(defaults).text;
            sendCommand("option name %s type string default %s", option.name,
                        text.empty() ? "<empty>" : text.c_str());
            break;
        }
        case OptionType::Button:
            sendCommand("option name %s type button", option.name);
            break;
        }
    }
}

void UciSession::setOption(const char* line) {
    // setoption name NAME [value VALUE]; names may have blanks of their own.
    const char* text = afterFirstBlank(line);
    while (text && *text == ' ') ++text;
    if (!text || !startsWith(text, "name ")) {
        infoString("setoption needs: setoption name NAME [value VALUE]");
        return;
    }
    text += 5;
    const char* valueWord = findValueWord(text);
    const std::string name = trimmedText(text, valueWord ? valueWord : text + std::strlen(text));
    const bool hasValue = valueWord != nullptr;
    const std::string valueText =
        hasValue ? trimmedText(valueWord + 5, valueWord + std::strlen(valueWord)) : std::string();

    size_t index = 0;
    while (index < std::size(options) && !sameWord(name.c_str(), name.size(), options[index].name))
        ++index;
    if (index == std::size(options)) {
        infoString("no option %s: nothing changed", name.c_str());
        return;
    }
    const Option& option = options[index];
    OptionValue value;
    switch (option.type) {
    case OptionType::Spin:
        if (!readWholeNumber(valueText, value.number)) {
            infoString("%s needs a whole number: nothing changed", option.name);
            return;
        }
        if (value.number < option.min || value.number > option.max) {
            infoString("%s %" PRId64 " is outside %" PRId64 "..%" PRId64 ": nothing changed",
                       option.name, value.number, option.min, option.max);
            return;
        }
        break;
    case OptionType::Check:
        if (!sameWord(valueText.c_str(), valueText.size(), "true") &&
            !sameWord(valueText.c_str(), valueText.size(), "false")) {
            infoString("%s needs true or false: nothing changed", option.name);
            return;
        }
        value.number = sameWord(valueText.c_str(), valueText.size(), "true") ? 1 : 0;
        break;
    case OptionType::String:
        // GUIs send an empty string as "<empty>".
        value.text = valueText == "<empty>" ? std::string() : valueText;
        break;
    case OptionType::Button:
        break;
    }
    if (option.setIn) {
        option.setIn(settings_, value);
        chosenOptions_ |= 1u << index;
    }
    if (option.apply && shell_.engine) (this->*option.apply)();
}

void UciSession::resizeTable() {
    shell_.engine->resizeTable(settings_.hashMegabytes);
    tableReportDue_ = true;
}

void UciSession::reloadBook() {
    if (const char* problem = shell_.engine->loadBook(settings_.book, settings_.bookFile))
        reportBookProblem(settings_.bookFile, problem);
}

void UciSession::reportBookProblem(const std::string& file, const char* problem) const {
    infoString("book %s %s: playing without a book", file.empty() ? "<empty>" : file.c_str(),
               problem);
}

void UciSession::openDebugLog() {
    if (settings_.debugLogFile == shell_.debugLogFile()) return;
    if (!shell_.openDebugLog(settings_.debugLogFile))
        infoString("Debug Log File %s cannot be opened: no log", settings_.debugLogFile.c_str());
}

void UciSession::clearTable() {
    shell_.engine->clearTable();
}

void UciSession::applySearchSettings() {
    shell_.applySearchSettings(settings_);
}

void UciSession::setChess960() {
    shell_.engine->setChess960(settings_.chess960);
}

void UciSession::setThreads() {
    shell_.engine->setThreads(settings_.threads);
}

void UciSession::loadSyzygyPath() {
    const TablebaseLoad load = loadTablebases(settings_.syzygyPath);
    if (!settings_.syzygyPath.empty()) reportTablebases(load);
    applySearchSettings();
}

void UciSession::reportTableSizeIfDue() {
    if (!tableReportDue_ || !shell_.engine) return;
    infoString("hash %" PRIu32 " MB", shell_.engine->tableMegabytes());
    tableReportDue_ = false;
}
