#include "shell/console.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

bool ConsoleInput::fill() {
    if (ended_) return false;
    if (begin_ == end_) begin_ = end_ = 0;
    if (end_ == BUFFER_SIZE) { // keep the unread tail, make room behind it
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        ssize_t got = ::read(fd_, buffer_ + end_, BUFFER_SIZE - end_);
        if (got > 0) {
            end_ += size_t(got);
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        ended_ = true;
        return false;
    }
}

bool ConsoleInput::readLine(char* out, size_t size) {
    if (size == 0) return false;
    size_t taken = 0;
    while (taken + 1 < size) {
        if (begin_ == end_ && !fill()) break;
        char c = buffer_[begin_++];
        out[taken++] = c;
        if (c == '\n') break;
    }
    out[taken] = '\0';
    return taken > 0;
}

bool ConsoleInput::inputAvailable() {
    if (begin_ < end_ || ended_) return true;
    pollfd request{fd_, POLLIN, 0};
    int ready = ::poll(&request, 1, 0);
    if (ready < 0) return errno != EINTR; // a broken descriptor: let the read find out
    return ready > 0 && request.revents != 0;
}
