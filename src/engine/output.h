// Protocol and tool output: one formatted line on standard output.
#pragma once

// Lets the compiler check the arguments of a printf-style function. mingw-w64 prints through
// its own C99 printf (the C++ library asks for it), whose conversions are gnu_printf's, not
// those of the Windows runtime that plain `printf` would check against (clang knows no
// gnu_printf: its printf check takes the C99 conversions on Windows too).
#if defined(__MINGW32__) && !defined(__clang__)
#define TARVOK_PRINTF_FORMAT(text, first) __attribute__((format(gnu_printf, text, first)))
#else
#define TARVOK_PRINTF_FORMAT(text, first) __attribute__((format(printf, text, first)))
#endif

// printf-style; the text (below 4096 characters) is written followed by a line feed.
void sendCommand(const char* format, ...) TARVOK_PRINTF_FORMAT(1, 2);
