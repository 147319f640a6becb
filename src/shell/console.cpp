// The browser build reads the page's lines instead (webinput.cpp).
#ifndef __EMSCRIPTEN__

#include "shell/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "search/handover.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {
// Room for a UCI position line of a very long game and the commands behind it. When it is
// full the reader waits, the pipe fills and the GUI waits in its turn: no line is ever lost.
constexpr size_t QUEUE_SIZE = size_t(1) << 17;
constexpr size_t CHUNK_SIZE = 4096;

// One read of the descriptor: the number of characters, 0 at the end of input, below 0 when
// it broke.
long readSome(int fd, char* into, size_t size) {
#ifdef _WIN32
    return ::_read(fd, into, unsigned(size));
#else
    for (;;) {
        ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR) return long(got);
    }
#endif
}
} // namespace

void writeOutputAsGiven() {
#ifdef _WIN32
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
}

// A ring of characters between the reader thread (which appends) and the command loop (which
// takes), with the count of line feeds in it, so that "a whole line waits" is one comparison.
struct ConsoleInput::Queue {
    HandoverMutex mutex;
    HandoverCondition changed;
    std::unique_ptr<char[]> ring;
    size_t first = 0; // oldest character
    size_t count = 0;
    size_t lineFeeds = 0;
    bool ended = false;   // the reader saw the end of input or an error: nothing more comes
    bool closed = false;  // the ConsoleInput is gone: the reader must not read again
    bool reading = false; // the reader is inside a read of the descriptor
    bool woken = false;   // wake() was called since the last waitForLineOrWake

    // Called with the mutex held; waits for room. False when the ConsoleInput went meanwhile.
    bool append(std::unique_lock<HandoverMutex>& lock, char c) {
        changed.wait(lock, [this] { return count < QUEUE_SIZE || closed; });
        if (closed) return false;
        ring[(first + count++) % QUEUE_SIZE] = c;
        if (c == '\n') ++lineFeeds;
        return true;
    }
    char take() {
        char c = ring[first];
        first = (first + 1) % QUEUE_SIZE;
        --count;
        if (c == '\n') --lineFeeds;
        return c;
    }
};

ConsoleInput::~ConsoleInput() {
    if (!reader_.joinable()) return;
    bool inRead;
    {
        std::lock_guard<HandoverMutex> lock(queue_->mutex);
        queue_->closed = true;
        inRead = queue_->reading;
    }
    queue_->changed.notify_all();
    // Outside a read the reader sees `closed` before it could read again, and ends at once. A
    // reader blocked in a read can only be woken by input or its end, which for a GUI's pipe
    // may never come: it is let go, and keeps the queue alive until it returns.
    if (inRead)
        reader_.detach();
    else
        reader_.join();
}

bool ConsoleInput::start() {
    if (queue_) return true;
    std::shared_ptr<Queue> queue(new (std::nothrow) Queue);
    if (!queue) return false;
    queue->ring.reset(new (std::nothrow) char[QUEUE_SIZE]);
    if (!queue->ring) return false;
#ifdef _WIN32
    // The reader drops the CR itself, as on every other system; the C runtime's text mode
    // would also end the input at a Ctrl-Z.
    ::_setmode(fd_, _O_BINARY);
#endif
    try {
        reader_ = std::thread(readInto, queue, fd_);
    } catch (...) {
        return false;
    }
    queue_ = std::move(queue);
    return true;
}

void ConsoleInput::readInto(const std::shared_ptr<Queue>& queue, int fd) {
    char chunk[CHUNK_SIZE];
    // A CR that may be the one before a line feed: it waits for the next character to know.
    bool heldReturn = false;
    std::unique_lock<HandoverMutex> lock(queue->mutex);
    for (;;) {
        if (queue->closed) return;
        queue->reading = true;
        lock.unlock();
        long got = readSome(fd, chunk, sizeof chunk);
        lock.lock();
        queue->reading = false;
        if (got <= 0) {
            // A CR at the very end had no line feed behind it: it stays part of the line.
            if (heldReturn) queue->append(lock, '\r');
            queue->ended = true;
            queue->changed.notify_all();
            return;
        }
        for (long i = 0; i < got; ++i) {
            const char c = chunk[i];
            if (heldReturn && c != '\n' && !queue->append(lock, '\r')) return;
            heldReturn = c == '\r';
            if (!heldReturn && !queue->append(lock, c)) return;
            // The taker may be waiting for the rest of a long piece.
            if (c == '\n') queue->changed.notify_all();
        }
        queue->changed.notify_all();
    }
}

bool ConsoleInput::readLine(char* out, size_t size) {
    if (size == 0 || !start()) return false;
    Queue& queue = *queue_;
    std::unique_lock<HandoverMutex> lock(queue.mutex);
    size_t taken = 0;
    while (taken + 1 < size) {
        queue.changed.wait(lock, [&queue] { return queue.count > 0 || queue.ended; });
        if (queue.count == 0) break;
        char c = queue.take();
        out[taken++] = c;
        if (c == '\n') break;
    }
    lock.unlock();
    queue.changed.notify_all(); // room for the reader
    out[taken] = '\0';
    return taken > 0;
}

bool ConsoleInput::inputAvailable() {
    if (!start()) return true; // let the read find out that there is no input
    std::lock_guard<HandoverMutex> lock(queue_->mutex);
    return queue_->lineFeeds > 0 || queue_->ended || queue_->count == QUEUE_SIZE;
}

void ConsoleInput::waitForLineOrWake() {
    if (!start()) return;
    Queue& queue = *queue_;
    std::unique_lock<HandoverMutex> lock(queue.mutex);
    queue.changed.wait(lock, [&queue] {
        return queue.woken || queue.lineFeeds > 0 || queue.ended || queue.count == QUEUE_SIZE;
    });
    queue.woken = false;
}

void ConsoleInput::wake() {
    if (!start()) return;
    {
        std::lock_guard<HandoverMutex> lock(queue_->mutex);
        queue_->woken = true;
    }
    queue_->changed.notify_all();
}

#endif // __EMSCRIPTEN__
