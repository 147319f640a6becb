// The debug log: the conversation with the GUI as the engine saw it, for finding out why a
// game was lost on time or a move refused. Every line read and every line written, in order,
// each with the milliseconds since the program started and its direction:
//   1234 >> go wtime 60000 btime 60000      (read from the GUI)
//   1236 << bestmove e2e4                   (written to it)
// appended to the file named by the UCI option Debug Log File or tarvok.ini's DebugLogFile.
// Each line is flushed at once, so that the log is whole even when the program is killed.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

class DebugLog {
  public:
    DebugLog() : start_(std::chrono::steady_clock::now()) {}

    // Ends the log in use and, for a name that is not empty, appends to that file from now
    // on. False when the file cannot be opened for appending: there is no log then.
    bool open(const std::string& fileName);
    // The file logged to, empty when there is no log.
    const std::string& fileName() const { return fileName_; }

    void lineRead(const char* line) { write(">>", line); }
    void lineWritten(const char* line) { write("<<", line); }

  private:
    void write(const char* direction, const char* line);

    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    std::string fileName_;
    std::chrono::steady_clock::time_point start_;
};
