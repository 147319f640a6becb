// What the fuzz targets share: an input as a file the engine's readers can open by name, a
// started engine without a front end, standard output caught so that the engine's lines can
// be checked, and a failed property reported as a crash with the reason.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/chessboard.h"
#include "engine/silentengine.h"

// Stops the run with a message; libFuzzer (and the corpus replay) report it with the input.
#define FUZZ_CHECK(condition, ...)                                                                 \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d) ", #condition, __FILE__,           \
                         __LINE__);                                                                \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fprintf(stderr, "\n");                                                            \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Bytes in an anonymous in-memory file, readable (and writable) through a path of its own.
class MemoryFile {
  public:
    MemoryFile(const void* data = nullptr, size_t size = 0) : fd_(memfd_create("tarvok-fuzz", 0)) {
        FUZZ_CHECK(fd_ >= 0, "memfd_create");
        const char* bytes = static_cast<const char*>(data);
        size_t done = 0;
        while (done < size) {
            ssize_t wrote = ::write(fd_, bytes + done, size - done);
            FUZZ_CHECK(wrote > 0, "write");
            done += size_t(wrote);
        }
        ::lseek(fd_, 0, SEEK_SET);
    }
    explicit MemoryFile(const std::string& text) : MemoryFile(text.data(), text.size()) {}
    ~MemoryFile() { ::close(fd_); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }
    // Everything the file holds now.
    std::string contents() const {
        std::string text;
        char chunk[8192];
        off_t at = 0;
        ssize_t got;
        while ((got = ::pread(fd_, chunk, sizeof chunk, at)) > 0) {
            text.append(chunk, size_t(got));
            at += got;
        }
        return text;
    }

  private:
    int fd_;
};

// Standard output goes into an in-memory file for the whole run: nothing reaches the
// terminal, and a target can read what the engine wrote for one input.
class CapturedOutput {
  public:
    CapturedOutput() {
        std::fflush(stdout);
        ::dup2(file_.fd(), 1);
    }
    // What was written since the last call, then forgotten.
    std::string take() {
        std::fflush(stdout);
        std::string text = file_.contents();
        FUZZ_CHECK(::ftruncate(file_.fd(), 0) == 0, "ftruncate");
        ::lseek(1, 0, SEEK_SET);
        return text;
    }

  private:
    MemoryFile file_;
};

// An engine for the readers: keys, undo stack and the smallest table; hooks do nothing.
class QuietEngine : public SilentEngine {
  public:
    QuietEngine() {
        startEngine(1);
        bookEnabled = 0;
        newGame();
    }
};

// The one engine of a run, made for its first input and kept for the rest (never destroyed:
// the fuzzer may end the process at any moment).
inline QuietEngine& quietEngine() {
    static QuietEngine* engine = new QuietEngine;
    return *engine;
}

// The bytes as text up to the first zero byte, as a C reader sees them.
inline std::string textOf(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    return text.substr(0, text.find('\0'));
}
