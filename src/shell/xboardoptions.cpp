// The xboard options: the settings UCI's options give, as xboard's feature option lines for the
// GUI's engine settings dialog, and the option command that changes them. Threads and memory
// are xboard's own cores and memory commands. The names are the UCI options' own.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/engine.h"
#include "search/searchroot.h"
#include "search/strength.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "shell/xboardsession.h"

namespace {
// The type decides three things together: the word in the feature line, which pair of functions in
// the row is set, and whether a new value is read as a number within bounds or taken as text.
enum class XboardOptionType : uint8_t { Check, Spin, File };

constexpr int64_t LARGEST_MOVE_OVERHEAD_MS = 5000;

// A whole decimal number and nothing else.
bool readWholeNumber(const char* text, int64_t& number) {
    // Without this test an empty value would pass as 0, because strtoll stops at once and the end
    // it reports is the terminating zero.
    if (*text == '\0') return false;
    char* end = nullptr;
    // A number too large for 64 bits comes back as the nearest int64_t limit and still counts as
    // read; the range check in setOption then refuses it.
    number = std::strtoll(text, &end, 10);
    return *end == '\0';
}
} // namespace

// One row of the options table. Check and spin rows fill numberIn and setNumber, file rows fill
// textIn and setText, and the other pair stays null, so the type must be looked at before calling
// through any of them.
struct XboardSession::Option {
    const char* name;
    XboardOptionType type;
    int64_t min, max; // check and spin options
    int64_t (*numberIn)(const EngineSettings& settings);
    const std::string& (*textIn)(const EngineSettings& settings);
    void (*setNumber)(EngineSettings& settings, int64_t value);
    void (*setText)(EngineSettings& settings, const std::string& value);
    // What the change does to the running engine.
    void (XboardSession::*apply)();
};

// Rows go out to the GUI in this order, and setOption takes the first row whose name matches.
const XboardSession::Option XboardSession::options[] = {
    {"OwnBook", XboardOptionType::Check, 0, 1,
     [](const EngineSettings& s) { return int64_t(s.book ? 1 : 0); }, nullptr,
     [](EngineSettings& s, int64_t v) { s.book = v != 0; }, nullptr, &XboardSession::reloadBook},
    {"BookFile", XboardOptionType::File, 0, 0, nullptr,
     [](const EngineSettings& s) -> const std::string& { return s.bookFile; }, nullptr,
     [](EngineSettings& s, const std::string& v) { s.bookFile = v; }, &XboardSession::reloadBook},
    // xboard shows the first line only; the lines are for a weaker player's choice and for
    // the GUIs that read them all.
    {"MultiPV", XboardOptionType::Spin, 1, MAX_LINES,
     [](const EngineSettings& s) { return int64_t(s.multiPv); }, nullptr,
     [](EngineSettings& s, int64_t v) { s.multiPv = uint32_t(v); }, nullptr,
     &XboardSession::applySearchSettings},
    {"UCI_LimitStrength", XboardOptionType::Check, 0, 1,
     [](const EngineSettings& s) { return int64_t(s.limitStrength ? 1 : 0); }, nullptr,
     [](EngineSettings& s, int64_t v) { s.limitStrength = v != 0; }, nullptr,
     &XboardSession::applySearchSettings},
    {"UCI_Elo", XboardOptionType::Spin, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX,
     [](const EngineSettings& s) { return int64_t(s.elo); }, nullptr,
     [](EngineSettings& s, int64_t v) { s.elo = int32_t(v); }, nullptr,
     &XboardSession::applySearchSettings},
    {"Move Overhead", XboardOptionType::Spin, 0, LARGEST_MOVE_OVERHEAD_MS,
     [](const EngineSettings& s) { return int64_t(s.moveOverheadMs); }, nullptr,
     [](EngineSettings& s, int64_t v) { s.moveOverheadMs = int32_t(v); }, nullptr,
     &XboardSession::applySearchSettings},
    {"Debug Log File", XboardOptionType::File, 0, 0, nullptr,
     [](const EngineSettings& s) -> const std::string& { return s.debugLogFile; }, nullptr,
     [](EngineSettings& s, const std::string& v) { s.debugLogFile = v; },
     &XboardSession::openDebugLog},
};

// The values come from settings_ through each row's reader, so the dialog shows what is set at the
// time of the call, not fixed defaults.
void XboardSession::sendOptionFeatures() const {
    for (const Option& option : options) {
        switch (option.type) {
        case XboardOptionType::Check:
            sendCommand("feature option=\"%s -check %" PRId64 "\"", option.name,
                        option.numberIn(settings_));
            break;
        case XboardOptionType::Spin:
            sendCommand("feature option=\"%s -spin %" PRId64 " %" PRId64 " %" PRId64 "\"",
                        option.name, option.numberIn(settings_), option.min, option.max);
            break;
        case XboardOptionType::File:
            sendCommand("feature option=\"%s -file %s\"", option.name,
                        option.textIn(settings_).c_str());
            break;
        }
    }
}

// Finds the row by name, stores the value in settings_ and only then calls the row's apply, which
// reads the new value from there. A refused line leaves both the settings and the engine as they
// were.
void XboardSession::setOption(const char* line) {
    // option NAME=VALUE; names may have blanks of their own.
    const char* text = afterFirstBlank(line);
    // The first equals sign splits the line, so a file name may hold others: BookFile=a=b.bin
    // gives the value a=b.bin.
    const char* equals = text ? std::strchr(text, '=') : nullptr;
    if (!equals) {
        sendCommand("Error (option needs NAME=VALUE): %s", line);
        return;
    }
    // The name must match a row exactly, case included, and a blank before the equals sign would
    // count as part of it.
    const std::string name(text, size_t(equals - text));
    const char* value = equals + 1;
    for (const Option& option : options) {
        if (name != option.name) continue;
        // Text is stored as it stands, blanks included, and may be empty.
        if (option.type == XboardOptionType::File) {
            option.setText(settings_, value);
        } else {
            int64_t number = 0;
            // Values out of range are refused, not clamped: Move Overhead=6000 gets an error
            // naming 0..5000. The setters narrow the number without checking, so they rely on this
            // test.
            if (!readWholeNumber(value, number) || number < option.min || number > option.max) {
                sendCommand("Error (%s takes %" PRId64 "..%" PRId64 "): %s", option.name,
                            option.min, option.max, line);
                return;
            }
            option.setNumber(settings_, number);
        }
        (this->*option.apply)();
        return;
    }
    sendCommand("Error (no such option): %s", line);
}

// Serves both OwnBook and BookFile, so either change passes the switch and the file name together.
// A null answer means there is nothing to tell the user.
void XboardSession::reloadBook() {
    if (const char* problem = shell_.engine->loadBook(settings_.book, settings_.bookFile))
        sendCommand("telluser book %s %s: playing without a book",
                    settings_.bookFile.empty() ? "<empty>" : settings_.bookFile.c_str(), problem);
}

void XboardSession::applySearchSettings() {
    shell_.applySearchSettings(settings_);
}

void XboardSession::openDebugLog() {
    // Setting the name already in use leaves the open log alone.
    if (settings_.debugLogFile == shell_.debugLogFile()) return;
    if (!shell_.openDebugLog(settings_.debugLogFile))
        sendCommand("telluser Debug Log File %s cannot be opened: no log",
                    settings_.debugLogFile.c_str());
}
