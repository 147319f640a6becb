// Reading a book file of either format Tarvok plays from: its own, or polyglot's. The format
// is told by the content, not the name (both are called .bin): Tarvok's own files begin with
// "BOOK"; a polyglot file begins with the lowest key of its entries, so that a real polyglot
// book never does.
#pragma once

#include <string>

#include "book/openingbook.h"
#include "book/polyglotbook.h"

// Empties both books and reads the file into the one of its format. Null when it was read;
// otherwise why the file was refused, and both books stay empty.
const char* loadBookFile(const std::string& fileName, OpeningBook& own, PolyglotBook& polyglot);
