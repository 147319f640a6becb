#pragma once

#include <cstdint>
#include <string>

#include "search/searchroot.h"
#include "search/strength.h"
#include "search/tablebase.h"

// What an engine object starts with: the settings the search reads (move overhead, lines,
// strength) and the engine's own. tarvok.ini gives them (Shell::configuredSettings), the only
// source for xboard and the command-line modes; UCI's options change them.
struct EngineSettings : SearchSettings {
    // tarvok.ini's Hash as written, which the table rounds up; a GUI's Hash option stores
    // the table size within its value instead.
    uint32_t hashMegabytes = 128;
    bool book = false;
    std::string bookFile = "tarvokopenbook.bin";
    // The debug log's file; empty for none.
    std::string debugLogFile;
    // The GUI's Ponder option: the move line names the reply the search expects. Not read
    // from tarvok.ini: only a GUI that ponders asks for it.
    bool ponder = false;
    // UCI_Chess960: FEN castling fields name the rooks, castling is written as the king taking
    // its own rook. Not read from tarvok.ini: the GUI says which chess it plays.
    bool chess960 = false;
    // Search threads in all: the main searcher and threads-1 helpers sharing its table.
    uint32_t threads = 1;
    // The endgame tables (search/tablebase.h): their folders (empty for none), the remaining
    // depth from which the tree probes them, whether the fifty-move rule counts, and the most
    // pieces of a position probed.
    std::string syzygyPath;
    uint32_t syzygyProbeDepth = 1;
    bool syzygy50MoveRule = true;
    uint32_t syzygyProbeLimit = 7;
    // UCI_ShowWDL: every score report also gives the chances as win/draw/loss per mille.
    bool showWdl = false;
};

// SyzygyProbeDepth's range ends here: deeper than any search of a game goes.
constexpr int64_t SYZYGY_PROBE_DEPTH_MAX = 100;

// How the search uses the tables loaded for these settings: not at all without a path.
inline TablebaseUse tablebaseUse(const EngineSettings& settings) {
    TablebaseUse use;
    const int loaded = settings.syzygyPath.empty() ? 0 : tablebasePieces();
    use.pieces = loaded < int(settings.syzygyProbeLimit) ? loaded : int(settings.syzygyProbeLimit);
    use.probeDepth = int(settings.syzygyProbeDepth);
    use.fiftyMoveRule = settings.syzygy50MoveRule;
    return use;
}
