/*
 * Holds at most one log file, opened for appending; while there is none, write() does nothing.
 */
#include "shell/debuglog.h"

bool DebugLog::open(const std::string& fileName) {
    file_.reset();
    fileName_.clear();
    if (fileName.empty()) return true;
    file_.reset(std::fopen(fileName.c_str(), "a"));
    if (!file_) return false;
    // Stored only once the file is open, so a failed open leaves the name empty.
    fileName_ = fileName;
    return true;
}

void DebugLog::write(const char* direction, const char* line) {
    if (!file_) return;
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    std::fprintf(file_.get(), "%lld %s %s\n", ms, direction, line);
    std::fflush(file_.get());
}
