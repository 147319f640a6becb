/*
 * Formats one line and writes it to stdout in one call.
 */
#include "engine/output.h"

#include <cstdarg>
#include <cstdio>

void sendCommand(const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (length < 0) return;
    // vsnprintf returns the untruncated length, but at most 4094 characters were stored.
    if (length > int(sizeof line) - 2) length = int(sizeof line) - 2;
    line[length] = '\n';
    std::fwrite(line, 1, size_t(length) + 1, stdout);
}
