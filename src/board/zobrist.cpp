// The text form of a key; the keys themselves are drawn at compile time (board/zobrist.h).
#include "board/zobrist.h"

#include <cstdio>

void keyToHex(uint64_t key, char out[17]) {
    std::snprintf(out, 17, "%08x%08x", unsigned(key >> 32), unsigned(key & 0xffffffffu));
}
