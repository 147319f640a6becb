// Test helper: runs a program (normally the real tarvok binary) as a child process behind
// pipes, the way a GUI does, so tests can write command lines and read answer lines with a
// timeout. Also a scratch directory to start it in, with or without a tarvok.ini.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifndef TARVOK_BINARY_DIR
#define TARVOK_BINARY_DIR "."
#endif

// The engine binary under test.
inline std::string tarvokBinary() {
    return std::string(TARVOK_BINARY_DIR) + "/tarvok";
}

inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A fresh directory under /tmp, removed with its files at the end.
class ScratchDir {
  public:
    ScratchDir() {
        char name[] = "/tmp/tarvok-test-XXXXXX";
        if (mkdtemp(name)) path_ = name;
    }
    ~ScratchDir() {
        for (const std::string& file : files_) ::unlink(file.c_str());
        if (!path_.empty()) ::rmdir(path_.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes a file into the directory and returns its full name.
    std::string write(const std::string& name, const std::string& content) {
        std::string full = path_ + "/" + name;
        if (std::FILE* file = std::fopen(full.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), file);
            std::fclose(file);
        }
        files_.push_back(full);
        return full;
    }
    // A file the test's subject will create, to be removed at the end as well.
    std::string track(const std::string& name) {
        files_.push_back(path_ + "/" + name);
        return files_.back();
    }

  private:
    std::string path_;
    std::vector<std::string> files_;
};

class EnginePipe {
  public:
    EnginePipe() = default;
    EnginePipe(const EnginePipe&) = delete;
    EnginePipe& operator=(const EnginePipe&) = delete;
    ~EnginePipe() {
        closeInput();
        if (pid_ > 0 && waitExit(2000) == NOT_EXITED) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
        if (err_ >= 0) ::close(err_);
    }

    static constexpr int NOT_EXITED = -1000;

    // Starts argv[0] with the arguments, in directory `dir` (the current one when empty). With
    // `terminalInput` its standard input is a pseudo-terminal, as when a person starts it by
    // hand; its output stays on pipes.
    bool start(const std::vector<std::string>& argv, const std::string& dir = "",
               bool terminalInput = false) {
        std::signal(SIGPIPE, SIG_IGN); // a child that is gone must not take the test along
        int toChild[2], fromChild[2], errFromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) || ::pipe2(fromChild, O_CLOEXEC) ||
            ::pipe2(errFromChild, O_CLOEXEC))
            return false;
        std::string terminal;
        if (terminalInput) {
            const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
            terminal = ::ptsname(master);
            ::close(toChild[1]);
            toChild[1] = master;
        }
        pid_ = ::fork();
        if (pid_ < 0) return false;
        if (pid_ == 0) {
            if (!terminal.empty()) toChild[0] = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::dup2(errFromChild[1], 2);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        ::close(errFromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
        err_ = errFromChild[0];
        return true;
    }

    // Sends the text as it is (no line feed added).
    bool sendRaw(const std::string& text) {
        size_t done = 0;
        while (in_ >= 0 && done < text.size()) {
            ssize_t wrote = ::write(in_, text.data() + done, text.size() - done);
            if (wrote <= 0) return false;
            done += size_t(wrote);
        }
        return done == text.size();
    }
    // Sends one command line.
    bool send(const std::string& line) { return sendRaw(line + "\n"); }
    // End of input for the child.
    void closeInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // The next output line without its line feed; nothing on timeout or when the output
    // has ended.
    std::optional<std::string> readLine(int timeoutMs) {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            size_t feed = buffer_.find('\n');
            if (feed != std::string::npos) {
                std::string line = buffer_.substr(0, feed);
                buffer_.erase(0, feed + 1);
                return line;
            }
            if (ended_) {
                if (buffer_.empty()) return std::nullopt;
                std::string rest = buffer_;
                buffer_.clear();
                return rest;
            }
            int left = timeoutMs - int(millisecondsSince(start));
            if (left <= 0 || !fill(left)) {
                if (!ended_) return std::nullopt;
            }
        }
    }

    // Reads lines until one satisfies `wanted` and returns it; every line read (that one
    // included) is appended to `seen` when given. Nothing on timeout or end of output.
    std::optional<std::string> readUntil(const std::function<bool(const std::string&)>& wanted,
                                         int timeoutMs, std::vector<std::string>* seen = nullptr) {
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            int left = timeoutMs - int(millisecondsSince(start));
            if (left <= 0) return std::nullopt;
            std::optional<std::string> line = readLine(left);
            if (!line) return std::nullopt;
            if (seen) seen->push_back(*line);
            if (wanted(*line)) return line;
        }
    }
    // The first line beginning with `prefix`.
    std::optional<std::string> readUntilPrefix(const std::string& prefix, int timeoutMs,
                                               std::vector<std::string>* seen = nullptr) {
        return readUntil([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, timeoutMs,
                         seen);
    }
    // Every line up to the end of the output (or the timeout).
    std::vector<std::string> readAll(int timeoutMs) {
        std::vector<std::string> lines;
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            int left = timeoutMs - int(millisecondsSince(start));
            if (left <= 0) break;
            std::optional<std::string> line = readLine(left);
            if (!line) break;
            lines.push_back(*line);
        }
        return lines;
    }

    // The exit status once the child has ended (the signal number as a negative value when a
    // signal ended it), or NOT_EXITED after the timeout.
    int waitExit(int timeoutMs) {
        if (exited_) return status_;
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            int raw = 0;
            pid_t done = ::waitpid(pid_, &raw, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
                return status_;
            }
            if (done < 0 || millisecondsSince(start) >= timeoutMs) return NOT_EXITED;
            ::usleep(2000);
        }
    }

    // What the child wrote on its standard error (read once it has ended).
    std::string errorText() {
        std::string text;
        char chunk[4096];
        pollfd request{err_, POLLIN, 0};
        while (err_ >= 0 && ::poll(&request, 1, 0) > 0) {
            ssize_t got = ::read(err_, chunk, sizeof chunk);
            if (got <= 0) break;
            text.append(chunk, size_t(got));
        }
        return text;
    }

  private:
    // Waits up to `timeoutMs` for output; false when none came.
    bool fill(int timeoutMs) {
        pollfd request{out_, POLLIN, 0};
        int ready = ::poll(&request, 1, timeoutMs);
        if (ready <= 0) return false;
        char chunk[8192];
        ssize_t got = ::read(out_, chunk, sizeof chunk);
        if (got <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(chunk, size_t(got));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string buffer_;
    bool ended_ = false;
    bool exited_ = false;
    int status_ = NOT_EXITED;
};
