// Line input from the GUI. A small thread of its own reads standard input as it arrives into a
// queue of characters set aside once, and the command loop and the search take it from there:
// the search asks every few thousand nodes whether a whole line waits, and that question never
// touches the operating system, so it cannot block and it means the same on every platform
// (a Linux pipe, a Windows pipe or console, a Windows program under wine reading a Linux pipe,
// where the usual "how much waits in the pipe" calls fail).
//
// The reader also drops one carriage return just before each line feed: Windows GUIs and
// many scripts end their lines with CR LF, and the protocols' words must not carry the CR.
#pragma once

#include <cstddef>
#include <memory>
#include <thread>

// Standard output writes the bytes it is given: on Windows the C runtime would otherwise turn
// every line feed into CR LF, which a match runner on Linux driving a Windows build (under
// wine) takes as part of the move. Windows GUIs read lines ending in LF alone, as the protocols
// allow. Elsewhere there is nothing to do.
void writeOutputAsGiven();

class ConsoleInput {
  public:
    // Reads from the given file descriptor (standard input by default). Nothing is read, and
    // no thread exists, until start() or the first readLine or inputAvailable.
    explicit ConsoleInput(int fd = 0) : fd_(fd) {}
    // Stops the reader: it reads nothing more from the descriptor afterwards. A reader waiting
    // inside the system for input that may never come is left to end with the process.
    ~ConsoleInput();
    ConsoleInput(const ConsoleInput&) = delete;
    ConsoleInput& operator=(const ConsoleInput&) = delete;

    // Sets the queue aside and starts the reading thread (once); false when either cannot be
    // had.
    bool start();

    // fgets semantics: takes at most size - 1 characters, stops after a line feed (which is
    // kept), and terminates the text. A longer line thus arrives in pieces. Waits until that
    // much has arrived. False when nothing could be read because the input has ended or
    // broken; a last line without a line feed is still delivered first.
    bool readLine(char* out, size_t size);

    // True when readLine would not wait: a whole line (or the rest of one already begun, or
    // as much as the queue holds) is there, or the input has ended or failed (so that the
    // next read runs into the end). Never blocks and never asks the system.
    bool inputAvailable();

    // Waits until inputAvailable would say true, or until wake() was called since the last
    // wait (whichever thread called it, before or during this wait).
    void waitForLineOrWake();
    void wake();

    // What lies between the source of the lines and the taker (each platform's own).
    struct Queue;

  private:
    // What the reader thread does until the end of input or until this object goes.
    static void readInto(const std::shared_ptr<Queue>& queue, int fd);

    int fd_;
    // Shared with the reader thread, which may outlive this object (see the destructor).
    std::shared_ptr<Queue> queue_;
    std::thread reader_;
};
