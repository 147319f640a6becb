#pragma once

#include <cstdint>
#include <string>

#include "search/strength.h"

// What an engine object starts with. tarvok.ini gives them (Shell::configuredSettings), the
// only source for xboard and the command-line modes; UCI's options change them.
struct EngineSettings {
    // tarvok.ini's Hash as written, which the table rounds up; a GUI's Hash option stores
    // the table size within its value instead.
    uint32_t hashMegabytes = 128;
    bool book = false;
    std::string bookFile = "tarvokopenbook.bin";
    int32_t moveOverheadMs = 0;
    // The debug log's file; empty for none.
    std::string debugLogFile;
    // The GUI's Ponder option: the move line names the reply the search expects. Not read
    // from tarvok.ini: only a GUI that ponders asks for it.
    bool ponder = false;
    // The GUI's MultiPV: how many best lines each iteration finds and reports. Not read from
    // tarvok.ini either: only analysis asks for lines.
    uint32_t multiPv = 1;
    // UCI_LimitStrength and UCI_Elo: a weaker player of that rating (search/strength.h).
    bool limitStrength = false;
    int32_t elo = STRENGTH_ELO_MAX;
    // UCI_AnalyseMode: the GUI analyses; no book moves, full strength. Not read from
    // tarvok.ini: only a GUI that analyses sets it.
    bool analyseMode = false;
    // Search threads in all: the main searcher and threads-1 helpers sharing its table.
    uint32_t threads = 1;
};
