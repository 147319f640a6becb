// Line input in the browser: the page's Web Worker hands Tarvok each command line it receives
// as a message, in place of standard input (console.cpp, left out of this build). Both builds
// keep the reader's promises: readLine waits for a line with fgets semantics, inputAvailable
// never blocks.
//
// With threads the engine runs on a thread of its own and the worker's own thread, free to take
// messages, appends each line to a queue here. Without threads the engine owns the worker's only
// thread: the queue then lives in the worker's script (web/engine/worker.js, reached through
// web/engine/lines.js), and waiting for a line or looking at the queue from inside the search
// lets the worker take its messages first (the program is built so that it can pause there and
// resume).
#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <algorithm>
#include <cstring>

#include "shell/console.h"

void writeOutputAsGiven() {}

#ifdef __EMSCRIPTEN_PTHREADS__

#include <condition_variable>
#include <mutex>
#include <string>

struct ConsoleInput::Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string text; // the lines not yet taken, each ending in a line feed
    size_t lineFeeds = 0;
    bool woken = false;
};

namespace {
// The one queue the worker feeds: the worker knows no engine object, only this entry point, and
// it may send lines before the engine has started.
const std::shared_ptr<ConsoleInput::Queue>& pageQueue() {
    static const std::shared_ptr<ConsoleInput::Queue> queue =
        std::make_shared<ConsoleInput::Queue>();
    return queue;
}
} // namespace

// One command line from the page, without its line feed.
extern "C" EMSCRIPTEN_KEEPALIVE void tarvok_page_line(const char* line) {
    ConsoleInput::Queue& queue = *pageQueue();
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.text += line;
        queue.text += '\n';
        // The worker splits its messages at line feeds; one inside a line still counts.
        queue.lineFeeds += 1 + size_t(std::count(line, line + std::strlen(line), '\n'));
    }
    queue.arrived.notify_all();
}

ConsoleInput::~ConsoleInput() = default;

bool ConsoleInput::start() {
    queue_ = pageQueue();
    return true;
}

bool ConsoleInput::readLine(char* out, size_t size) {
    if (size == 0 || !start()) return false;
    Queue& queue = *queue_;
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.arrived.wait(lock, [&queue] { return queue.lineFeeds > 0; });
    const size_t lineEnd = queue.text.find('\n') + 1;
    const size_t taken = std::min(lineEnd, size - 1);
    std::memcpy(out, queue.text.data(), taken);
    out[taken] = '\0';
    queue.text.erase(0, taken);
    if (out[taken - 1] == '\n') --queue.lineFeeds;
    return true;
}

bool ConsoleInput::inputAvailable() {
    if (!start()) return true;
    std::lock_guard<std::mutex> lock(queue_->mutex);
    // A piece of a long line already taken leaves the rest at the front: readLine returns it
    // at once, as it waits only for a line feed that is there.
    return queue_->lineFeeds > 0;
}

void ConsoleInput::waitForLineOrWake() {
    if (!start()) return;
    Queue& queue = *queue_;
    std::unique_lock<std::mutex> lock(queue.mutex);
    queue.arrived.wait(lock, [&queue] { return queue.woken || queue.lineFeeds > 0; });
    queue.woken = false;
}

void ConsoleInput::wake() {
    if (!start()) return;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->woken = true;
    }
    queue_->arrived.notify_all();
}

#else // no threads: the worker's script keeps the lines

extern "C" {
// Whether a whole line waits in the worker's queue.
int tarvok_line_waits(void);
// Copies the front line (its line feed included) into `out`, at most size - 1 bytes and the
// terminating zero, and drops what it copied; the count of bytes, 0 when no line waits.
int tarvok_take_line(char* out, int size);
// Pauses the program until a line has arrived.
void tarvok_wait_for_line(void);
// Pauses the program while the worker takes the messages that have arrived.
void tarvok_take_messages(void);
}

namespace {
// How often the search, which asks every few thousand nodes, lets the worker take its messages:
// every pause costs a round through the worker's event loop, and a stop or a move within this
// time is as quick as a person or a GUI can tell.
constexpr double MESSAGE_INTERVAL_MS = 10;
} // namespace

struct ConsoleInput::Queue {
    double messagesTaken = 0; // when the worker last took its messages
};

ConsoleInput::~ConsoleInput() = default;

bool ConsoleInput::start() {
    if (!queue_) queue_ = std::make_shared<Queue>();
    return true;
}

bool ConsoleInput::readLine(char* out, size_t size) {
    if (size == 0 || !start()) return false;
    if (!tarvok_line_waits()) tarvok_wait_for_line();
    queue_->messagesTaken = emscripten_get_now();
    return tarvok_take_line(out, int(std::min<size_t>(size, 1u << 30))) > 0;
}

bool ConsoleInput::inputAvailable() {
    if (!start()) return true;
    const double now = emscripten_get_now();
    if (now - queue_->messagesTaken >= MESSAGE_INTERVAL_MS) {
        tarvok_take_messages();
        queue_->messagesTaken = emscripten_get_now();
    }
    return tarvok_line_waits() != 0;
}

// The engine thinks on this thread here, so the loop never waits beside a search; a wait is
// one for the next line, and nothing else can wake it.
void ConsoleInput::waitForLineOrWake() {
    if (!tarvok_line_waits()) tarvok_wait_for_line();
}

void ConsoleInput::wake() {}

#endif // __EMSCRIPTEN_PTHREADS__

#endif // __EMSCRIPTEN__
