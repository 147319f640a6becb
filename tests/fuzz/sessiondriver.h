// Drives the real shell with a fuzzed session: the input becomes the shell's standard input
// (an in-memory file, never the process's own), read by the real command loop, nested
// dispatch during searches included. Lines that would make a run slow are rewritten first:
// searches are held to a few hundred nodes or two plies, perft and divide to two plies. Every
// line the engine writes must be one of its own forms.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "shell/commandloop.h"
#include "shell/frontend.h"
#include "support/protocol_lines.h"

namespace session_driver {

// The pieces the command loop will see: lines cut at the line feed, and a line longer than the
// input buffer cut into pieces of INPUT_LINE_SIZE - 1 characters, except that in UCI a
// position line is taken whole up to LONG_LINE_SIZE - 1 characters.
inline std::vector<std::string> pieces(const std::string& input, bool uci) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        std::string line = input.substr(start, end - start);
        size_t at = 0;
        const std::string first = line.substr(0, INPUT_LINE_SIZE - 1);
        if (uci && line.size() > first.size() && std::strlen(first.c_str()) == first.size() &&
            first.rfind("position ", 0) == 0) {
            out.push_back(line.substr(0, LONG_LINE_SIZE - 1));
            at = LONG_LINE_SIZE - 1;
        }
        for (; at < line.size(); at += INPUT_LINE_SIZE - 1)
            out.push_back(line.substr(at, INPUT_LINE_SIZE - 1));
        start = end + 1;
    }
    return out;
}

// perft and divide deeper than two plies take too long for a fuzz run.
inline std::string shallowCount(const std::string& piece) {
    const char* text = piece.c_str(); // up to a zero byte, as the shell sees it
    if (!startsWith(text, "perft") && !startsWith(text, "divide")) return piece;
    const char* blank = afterFirstBlank(text);
    if (!blank || readNumber(blank) <= 2) return piece;
    return std::string(text, size_t(blank - text)) + "2";
}

inline bool isUciGo(const std::string& piece) {
    return isCommand(piece.c_str(), "go") || startsWith(piece.c_str(), "go ");
}

// UCI: every go ends with a node limit, which as the last limit word decides the search mode;
// it is written twice in case the word before it takes the first one as its value.
inline std::string rewriteUci(const std::string& input) {
    static const std::string limit = " nodes 700 nodes 700";
    std::string out = "uci\n";
    for (std::string piece : pieces(input, true)) {
        piece = shallowCount(piece);
        if (isUciGo(piece)) {
            piece = piece.substr(0, piece.find('\0'));
            piece = piece.substr(0, INPUT_LINE_SIZE - 1 - limit.size()) + limit;
        }
        out += piece + "\n";
    }
    return out;
}

// The first four characters name two squares: xboard takes the line as a move.
inline bool looksLikeXboardMove(const char* l) {
    return l[0] >= 'a' && l[0] <= 'h' && l[1] >= '1' && l[1] <= '8' && l[2] >= 'a' && l[2] <= 'h' &&
           l[3] >= '1' && l[3] <= '8';
}

// xboard: a depth limit of two plies right before every line that can start thinking.
inline std::string rewriteXboard(const std::string& input) {
    std::string out = "xboard\n";
    for (std::string piece : pieces(input, false)) {
        piece = shallowCount(piece);
        const char* text = piece.c_str();
        if (isCommand(text, "go") || (piece.size() >= 4 && looksLikeXboardMove(text)))
            out += "sd 2\n";
        out += piece + "\n";
    }
    return out;
}

inline CapturedOutput& output() {
    static CapturedOutput* captured = new CapturedOutput;
    return *captured;
}

// A configuration with the smallest table and no book, written once.
inline const std::string& configFile() {
    static MemoryFile* file = new MemoryFile(std::string("[Engine]\nHash=1\nBook=0\n"));
    static const std::string path = file->path();
    return path;
}

// Runs the session to its end (quit, or the end of the input) and checks every output line.
inline void run(const std::string& session, const std::function<bool(const std::string&)>& valid) {
    output().take();
    {
        MemoryFile input(session);
        Shell shell(input.fd(), configFile());
        FUZZ_CHECK(shell.openInput(), "input buffers");
        shell.runCommands();
        shell.shutDown();
    }
    const std::string text = output().take();
    // TARVOK_FUZZ_SHOW=1 shows the session's output, for looking at an input by hand.
    if (std::getenv("TARVOK_FUZZ_SHOW")) std::fputs(text.c_str(), stderr);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        FUZZ_CHECK(end != std::string::npos, "output ends inside a line");
        const std::string line = text.substr(start, end - start);
        FUZZ_CHECK(valid(line), "malformed output line: [%s]", line.c_str());
        start = end + 1;
    }
}

} // namespace session_driver
