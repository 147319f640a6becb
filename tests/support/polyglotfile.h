// Polyglot book files written byte by byte: 16-byte big-endian entries (key, move, weight,
// learn) in the order given, so that a test can also write them out of order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PolyglotFileEntry {
    uint64_t key;
    const char* move; // coordinates as the format stores them: castling is e1h1, e8a8 ...
    uint16_t weight;
};

// The format's move field: to-square in bits 0-5, from-square in 6-11, promotion piece in
// 12-14 (1 knight, 2 bishop, 3 rook, 4 queen).
inline uint16_t polyglotMoveCode(const char* move) {
    const int from = (move[0] - 'a') + 8 * (move[1] - '1');
    const int to = (move[2] - 'a') + 8 * (move[3] - '1');
    int promotion = 0;
    switch (move[4]) {
    case 'n':
        promotion = 1;
        break;
    case 'b':
        promotion = 2;
        break;
    case 'r':
        promotion = 3;
        break;
    case 'q':
        promotion = 4;
        break;
    default:
        break;
    }
    return uint16_t(to | from << 6 | promotion << 12);
}

inline std::string polyglotBytes(const std::vector<PolyglotFileEntry>& entries) {
    std::string bytes;
    auto put = [&](uint64_t value, int size) {
        for (int i = size - 1; i >= 0; --i) bytes.push_back(char(value >> (8 * i) & 0xff));
    };
    for (const PolyglotFileEntry& entry : entries) {
        put(entry.key, 8);
        put(polyglotMoveCode(entry.move), 2);
        put(entry.weight, 2);
        put(0, 4);
    }
    return bytes;
}
