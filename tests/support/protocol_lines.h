// A strict checker for the lines the engine itself writes in engine mode: every form the UCI and
// xboard front ends, the perft and divide printers and the banner produce, and nothing else.
// Numbers are read and the line is written again in the engine's own format, so a stray
// blank, sign, leading zero or missing field fails. Used by the protocol stress test and by
// the dispatcher fuzz targets.
#pragma once

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace protocol_lines {

constexpr const char* BANNER = "Tarvok 1.1b by Quelbrin";
constexpr const char* FEATURES =
    "feature setboard=1 myname=\"Tarvok 1.1b\" analyze=1 ping=1 "
    "draw=0 sigint=0 variants=\"normal,fischerandom\" memory=1 smp=1 egt=\"syzygy\" "
    "nps=0 done=1 "
    "colors=0";
// The option lines of the UCI handshake, between the id lines and uciok; the Hash default is
// the one the test's tarvok.ini gives.
inline std::vector<std::string> uciOptionLines(int hashDefault) {
    return {"option name Hash type spin default " + std::to_string(hashDefault) + " min 2 max 2048",
            "option name Threads type spin default 1 min 1 max 256",
            "option name OwnBook type check default false",
            "option name BookFile type string default tarvokopenbook.bin",
            "option name Clear Hash type button",
            "option name Move Overhead type spin default 0 min 0 max 5000",
            "option name Ponder type check default false",
            "option name MultiPV type spin default 1 min 1 max 256",
            "option name Debug Log File type string default <empty>",
            "option name UCI_LimitStrength type check default false",
            "option name UCI_Elo type spin default 2400 min 1350 max 2400",
            "option name UCI_Chess960 type check default false",
            "option name SyzygyPath type string default <empty>",
            "option name SyzygyProbeDepth type spin default 1 min 1 max 100",
            "option name Syzygy50MoveRule type check default true",
            "option name SyzygyProbeLimit type spin default 7 min 0 max 7",
            "option name UCI_ShowWDL type check default false",
            "option name UCI_AnalyseMode type check default false"};
}
constexpr const char* PERFT_HEADER = "depth |        nodes |     captures |          e.p |        "
                                     "check |         mate |    promotion |       castle ";

// Reads the line from left to right; every read either matches and moves on or fails.
class Cursor {
  public:
    explicit Cursor(const std::string& line) : text_(line) {}

    bool literal(const char* word) {
        size_t n = std::strlen(word);
        if (text_.compare(at_, n, word) != 0) return false;
        at_ += n;
        return true;
    }
    // A decimal number as printf writes it: an optional minus (when allowed), no leading
    // zeros, no plus sign.
    bool number(int64_t& value, bool mayBeNegative) {
        size_t start = at_;
        bool negative = false;
        if (mayBeNegative && at_ < text_.size() && text_[at_] == '-') {
            negative = true;
            ++at_;
        }
        size_t digits = at_;
        uint64_t magnitude = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && at_ - digits < 19)
            magnitude = magnitude * 10 + uint64_t(text_[at_++] - '0');
        size_t count = at_ - digits;
        if (count == 0 || (count > 1 && text_[digits] == '0') ||
            (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ||
            (negative && magnitude == 0)) {
            at_ = start;
            return false;
        }
        value = negative ? -int64_t(magnitude) : int64_t(magnitude);
        return true;
    }
    bool number(bool mayBeNegative) {
        int64_t ignored;
        return number(ignored, mayBeNegative);
    }
    // A move in coordinate text: from square, to square, a lower-case promotion letter.
    bool coordinateMove() {
        if (!square() || !square()) return false;
        if (at_ < text_.size() && std::strchr("nbrq", text_[at_]) && text_[at_] != '\0') ++at_;
        return true;
    }
    // Coordinate moves, each followed by one blank, up to the end of the line.
    bool variationToEnd() {
        while (!done())
            if (!coordinateMove() || !literal(" ")) return false;
        return true;
    }
    bool done() const { return at_ == text_.size(); }
    size_t position() const { return at_; }
    std::string rest() const { return text_.substr(at_); }

  private:
    bool square() {
        if (at_ + 2 > text_.size()) return false;
        char file = text_[at_], rank = text_[at_ + 1];
        if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return false;
        at_ += 2;
        return true;
    }

    const std::string& text_;
    size_t at_ = 0;
};

// The long notation the divide printer uses: Ng1-f3, e2-e4, e5xd6 e.p, e7xd8=Q, O-O, O-O-O.
inline bool isLongNotation(const std::string& text) {
    if (text == "O-O" || text == "O-O-O") return true;
    size_t at = 0;
    if (at < text.size() && std::strchr("NBRQK", text[at]) && text[at] != '\0') ++at;
    auto square = [&](size_t i) {
        return i + 1 < text.size() && text[i] >= 'a' && text[i] <= 'h' && text[i + 1] >= '1' &&
               text[i + 1] <= '8';
    };
    if (!square(at)) return false;
    at += 2;
    if (at >= text.size() || (text[at] != '-' && text[at] != 'x')) return false;
    ++at;
    if (!square(at)) return false;
    at += 2;
    if (text.compare(at, 4, " e.p") == 0) at += 4;
    if (at < text.size() && text[at] == '=') {
        if (at + 2 != text.size() || !std::strchr("NBRQ", text[at + 1])) return false;
        at += 2;
    }
    return at == text.size();
}

// A row of the perft table: "% 2d. " and seven numbers in fields of 12.
inline bool isPerftRow(const std::string& line) {
    long long depth = 0, n[7] = {};
    char tail = 0;
    if (std::sscanf(line.c_str(), "%lld. %lld %lld %lld %lld %lld %lld %lld%c", &depth, &n[0],
                    &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &tail) != 8)
        return false;
    char again[256];
    std::snprintf(again, sizeof again, "% 2d. %12lld %12lld %12lld %12lld %12lld %12lld %12lld",
                  int(depth), n[0], n[1], n[2], n[3], n[4], n[5], n[6]);
    return depth >= 1 && line == again;
}

// A divide line: the move's long notation in a field of 12, " : ", the count in a field of 12.
inline bool isDivideRow(const std::string& line) {
    size_t colon = line.find(" : ");
    if (colon == std::string::npos || colon < 12) return false;
    std::string move = line.substr(0, colon);
    move.erase(0, move.find_first_not_of(' '));
    std::string countText = line.substr(colon + 3);
    countText.erase(0, countText.find_first_not_of(' '));
    Cursor counter(countText);
    int64_t leaves = 0;
    if (!isLongNotation(move) || !counter.number(leaves, false) || !counter.done()) return false;
    char again[64];
    std::snprintf(again, sizeof again, "%12s : %12lld", move.c_str(), (long long)leaves);
    return line == again;
}

// "info depth D seldepth D [multipv K] score cp S|mate N|mate -N [wdl W D L] time T nodes N nps
// N [tbhits N] pv MOVE MOVE ... ", the multipv field (K from 1) in a search of several lines
// only, wdl (per mille, summing to 1000) with UCI_ShowWDL, tbhits with a table path.
inline bool isUciInfo(const std::string& line) {
    Cursor c(line);
    int64_t depth = 0, mate = 0, lineNumber = 0;
    if (!c.literal("info depth ") || !c.number(depth, false) || depth < 1) return false;
    if (!c.literal(" seldepth ") || !c.number(false)) return false;
    if (c.literal(" multipv ") && (!c.number(lineNumber, false) || lineNumber < 1)) return false;
    if (c.literal(" score cp ")) {
        if (!c.number(true)) return false;
    } else if (c.literal(" score mate ")) {
        // A mated root reports its mate count as "-0", as the report format writes it.
        if (!c.literal("-0") && (!c.number(mate, true) || mate == 0)) return false;
    } else {
        return false;
    }
    if (c.literal(" wdl ")) {
        int64_t win = 0, draw = 0, loss = 0;
        if (!c.number(win, false) || !c.literal(" ") || !c.number(draw, false) || !c.literal(" ") ||
            !c.number(loss, false) || win + draw + loss != 1000)
            return false;
    }
    if (!c.literal(" time ") || !c.number(false) || !c.literal(" nodes ") || !c.number(false) ||
        !c.literal(" nps ") || !c.number(true))
        return false;
    if (c.literal(" tbhits ") && !c.number(false)) return false;
    return c.literal(" pv ") && c.variationToEnd();
}

inline bool isBestMove(const std::string& line) {
    if (line == "bestmove 0000") return true;
    Cursor c(line);
    if (!c.literal("bestmove ") || !c.coordinateMove()) return false;
    return c.done() || (c.literal(" ponder ") && c.coordinateMove() && c.done());
}

// The lines a running search adds once a second: "info time T nodes N nps N hashfull H" and
// "info currmove MOVE currmovenumber N".
inline bool isUciProgress(const std::string& line) {
    Cursor c(line);
    if (c.literal("info currmove "))
        return c.coordinateMove() && c.literal(" currmovenumber ") && c.number(false) && c.done();
    return c.literal("info time ") && c.number(false) && c.literal(" nodes ") && c.number(false) &&
           c.literal(" nps ") && c.number(true) && c.literal(" hashfull ") && c.number(false) &&
           c.done();
}

// What the console commands d and eval print.
inline bool isUciConsoleLine(const std::string& line) {
    static const char* const prefixes[] = {
        "fen ",        "key ",       "side to move ", "in check ",     "score ",
        "material ",   "placement ", "mobility ",     "safemobility ", "tropism ",
        "kingsafety ", "patterns ",  "pawns ",
    };
    for (const char* prefix : prefixes)
        if (line.rfind(prefix, 0) == 0) return true;
    if (line == "draw" || line == "   a b c d e f g h") return true;
    // A rank of the board: its number, then eight squares.
    return line.size() == 18 && line[0] >= '1' && line[0] <= '8' && line[1] == ' ';
}

// "D S T N MOVE MOVE ... ": depth, score in centipawns, centiseconds, nodes, the variation.
inline bool isXboardThinking(const std::string& line) {
    Cursor c(line);
    int64_t depth = 0;
    return c.number(depth, false) && depth >= 1 && c.literal(" ") && c.number(true) &&
           c.literal(" ") && c.number(false) && c.literal(" ") && c.number(false) &&
           c.literal(" ") && c.variationToEnd();
}

// "stat01: T N D LEFT TOTAL[ MOVE]": the analysis status, the move under search last.
inline bool isXboardStatus(const std::string& line) {
    Cursor c(line);
    if (!c.literal("stat01: ") || !c.number(false) || !c.literal(" ") || !c.number(false) ||
        !c.literal(" ") || !c.number(false) || !c.literal(" ") || !c.number(false) ||
        !c.literal(" ") || !c.number(false))
        return false;
    return c.done() || (c.literal(" ") && c.coordinateMove() && c.done());
}

inline bool isXboardMove(const std::string& line) {
    Cursor c(line);
    return c.literal("move ") && c.coordinateMove() && c.done();
}

inline bool isXboardResult(const std::string& line) {
    return line == "1-0 {White mates}" || line == "0-1 {Black mates}" ||
           line == "1/2-1/2 {Stalemate}";
}

// "Depth N is too deep (at most 63)": a perft or divide deeper than the move stack holds.
inline bool isPerftRefusal(const std::string& line) {
    Cursor c(line);
    return c.literal("Depth ") && c.number(true) && c.literal(" is too deep (at most 63)") &&
           c.done();
}

inline bool isPerftOutput(const std::string& line) {
    return line == PERFT_HEADER || isPerftRow(line) || isDivideRow(line) || isPerftRefusal(line);
}

// An option line of the handshake: "option name NAME type spin default N min N max N", "type
// check default true|false", "type string default TEXT" or "type button".
inline bool isUciOption(const std::string& line) {
    Cursor c(line);
    if (!c.literal("option name ")) return false;
    if (c.literal("Hash") || c.literal("Threads") || c.literal("Move Overhead") ||
        c.literal("MultiPV") || c.literal("UCI_Elo") || c.literal("SyzygyProbeDepth") ||
        c.literal("SyzygyProbeLimit")) {
        int64_t low = 0, high = 0, value = 0;
        return c.literal(" type spin default ") && c.number(value, false) && c.literal(" min ") &&
               c.number(low, false) && c.literal(" max ") && c.number(high, false) && c.done() &&
               low <= value && value <= high;
    }
    if (c.literal("OwnBook type check default ") || c.literal("Ponder type check default ") ||
        c.literal("UCI_LimitStrength type check default ") ||
        c.literal("UCI_Chess960 type check default ") ||
        c.literal("Syzygy50MoveRule type check default ") ||
        c.literal("UCI_ShowWDL type check default ") ||
        c.literal("UCI_AnalyseMode type check default "))
        return (c.literal("true") || c.literal("false")) && c.done();
    if (c.literal("BookFile type string default ") ||
        c.literal("Debug Log File type string default ") ||
        c.literal("SyzygyPath type string default "))
        return !c.done();
    return c.literal("Clear Hash type button") && c.done();
}

// "info string TEXT": a note to the user, some text after the word.
inline bool isInfoString(const std::string& line) {
    return line.rfind("info string ", 0) == 0 && line.size() > 12;
}

// The lines of the bench command: "% 2d nodes %10llu  FEN" per position, the totals, and the
// closing "N nodes" and "N nps".
inline bool isBenchLine(const std::string& line) {
    int index = 0, used = 0;
    unsigned long long nodes = 0;
    if (std::sscanf(line.c_str(), "%d nodes %llu  %n", &index, &nodes, &used) == 2 && used > 0) {
        char again[64];
        std::snprintf(again, sizeof again, "%2d nodes %10llu  ", index, nodes);
        return line.compare(0, size_t(used), again) == 0 && size_t(used) < line.size();
    }
    for (const char* label : {"Total nodes: ", "Time (ms): ", "Nodes/second: "}) {
        Cursor c(line);
        if (c.literal(label)) return c.number(false) && c.done();
    }
    Cursor c(line);
    return c.number(false) && (c.literal(" nodes") || c.literal(" nps")) && c.done();
}

// Every line a UCI session can show after the banner.
inline bool isUciLine(const std::string& line) {
    return line == "id name Tarvok 1.1b" || line == "id author Quelbrin" || line == "uciok" ||
           line == "readyok" || isUciOption(line) || isInfoString(line) || isUciInfo(line) ||
           isBestMove(line) || isUciProgress(line) || isUciConsoleLine(line) ||
           isPerftOutput(line) || isBenchLine(line);
}

// Every line an xboard session can show after the banner. A rejected move is echoed as sent.
// The settings the xboard engine offers, sent after protover 2 (the values of a tarvok.ini that
// names none of them).
inline std::vector<std::string> xboardOptionFeatures() {
    return {"feature option=\"OwnBook -check 0\"",
            "feature option=\"BookFile -file tarvokopenbook.bin\"",
            "feature option=\"MultiPV -spin 1 1 256\"",
            "feature option=\"UCI_LimitStrength -check 0\"",
            "feature option=\"UCI_Elo -spin 2400 1350 2400\"",
            "feature option=\"Move Overhead -spin 0 0 5000\"",
            "feature option=\"Debug Log File -file \""};
}

// A feature option line: "feature option=\"NAME -TYPE ...\"".
inline bool isXboardOptionFeature(const std::string& line) {
    return line.rfind("feature option=\"", 0) == 0 && line.size() > 17 && line.back() == '"' &&
           line.find(" -", 16) != std::string::npos;
}

inline bool isXboardLine(const std::string& line) {
    if (line == FEATURES || isXboardOptionFeature(line) ||
        line == "tellusererror Illegal position" || isXboardMove(line) || isXboardResult(line) ||
        isXboardStatus(line) || isPerftOutput(line))
        return true;
    if (line.rfind("Illegal move: ", 0) == 0) return line.size() > 14;
    // A refused command, "Error (WHY): COMMAND", as the option settings answer a bad value.
    if (line.rfind("Error (", 0) == 0) {
        const size_t close = line.find("): ", 7);
        return close != std::string::npos && close > 7 && line.size() > close + 3;
    }
    // What egtpath found, as a comment the GUI only logs.
    if (line.rfind("# syzygy: ", 0) == 0) return line.size() > 10;
    Cursor c(line);
    if (c.literal("pong ")) return c.number(true) && c.done();
    return isXboardThinking(line);
}

} // namespace protocol_lines
