// Protocol and tool output: one formatted line on standard output.
#pragma once

// printf-style; the text (below 4096 characters) is written followed by a line feed.
void sendCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));
