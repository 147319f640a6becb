// Line input from the GUI. Tarvok reads standard input itself, with read() into its own
// buffer instead of through stdio, so that it always knows whether a line (or the start of
// one) is already waiting: the search asks that question every few thousand nodes and must
// never block on it.
#pragma once

#include <cstddef>

class ConsoleInput {
  public:
    // Reads from the given file descriptor (standard input by default).
    explicit ConsoleInput(int fd = 0) : fd_(fd) {}

    // fgets semantics: takes at most size - 1 characters, stops after a line feed (which is
    // kept), and terminates the text. A longer line thus arrives in pieces. False when nothing
    // could be read because the input has ended or broken; a last line without a line feed is
    // still delivered first.
    bool readLine(char* out, size_t size);

    // True when readLine would not wait for input to begin: characters are buffered, the
    // descriptor has data, or the input has ended or failed (so that the next read runs into
    // the end). Never blocks.
    bool inputAvailable();

  private:
    // One read() into the free part of the buffer; false at end of input or on an error.
    bool fill();

    static constexpr size_t BUFFER_SIZE = 4096;
    int fd_;
    char buffer_[BUFFER_SIZE] = {};
    size_t begin_ = 0; // first unread character
    size_t end_ = 0;   // one past the last buffered character
    bool ended_ = false;
};
