// Writing the engine's search reports: a bounded text buffer and the variation in coordinate
// notation, shared by the protocols' report lines.
#pragma once

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "board/movetext.h"
#include "board/types.h"
#include "engine/output.h"

// Scores this far from the mate score are reported as a mate in moves.
constexpr int REPORT_MATE_SCORE = 31800;

// Appends to a bounded buffer; the text is cut, never overrun.
struct TextWriter {
    char* out;
    size_t size;
    size_t used = 0;

    TARVOK_PRINTF_FORMAT(2, 3) void add(const char* format, ...) {
        if (used + 1 >= size) return;
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(out + used, size - used, format, args);
        va_end(args);
        if (written > 0) used = std::min(size - 1, used + size_t(written));
    }
};

// With the game's castling rules, castling as that game writes it (Chess960: king takes rook).
inline void coordinateVariation(TextWriter& text, const SearchPv& pv,
                                const CastlingRules* castling = nullptr) {
    for (uint32_t i = 0; i < pv.count && i < uint32_t(MAX_PLY); ++i) {
        char move[6];
        if (castling)
            moveToCoordinate(pv.moves[i], *castling, move);
        else
            moveToCoordinate(pv.moves[i], move);
        text.add("%s ", move);
    }
}
