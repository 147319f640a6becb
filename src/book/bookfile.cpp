#include "book/bookfile.h"

#include <cstdio>
#include <cstring>

namespace {

bool beginsWithBookMagic(const std::string& fileName) {
    char magic[4] = {};
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return false;
    const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    return read && std::memcmp(magic, "BOOK", sizeof magic) == 0;
}

} // namespace

const char* loadBookFile(const std::string& fileName, OpeningBook& own, PolyglotBook& polyglot) {
    own.clear();
    polyglot.clear();
    if (own.load(fileName)) return nullptr;
    if (std::FILE* file = std::fopen(fileName.c_str(), "rb"))
        std::fclose(file);
    else
        return "cannot be opened";
    // A damaged file of Tarvok's own is named as such, not examined as a polyglot book.
    if (beginsWithBookMagic(fileName)) return "is no Tarvok book or is damaged";
    return polyglot.load(fileName);
}
