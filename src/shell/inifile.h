// The configuration file: a plain ini file of [sections] and key=value lines. Tarvok reads it
// anew whenever a command needs a setting and never writes it; a missing file or key simply
// gives the default.
#pragma once

#include <string>
#include <vector>

// The file the engine reads, in the current directory, and its one section.
constexpr const char* CONFIG_FILE = "tarvok.ini";
constexpr const char* CONFIG_SECTION = "Engine";
// The longest text value kept; longer values are cut.
constexpr size_t CONFIG_TEXT_MAX = 255;

class IniFile {
  public:
    // Reads the whole file; a file that cannot be opened reads as empty.
    explicit IniFile(const std::string& fileName);

    // The key's value read as a decimal integer (leading blanks, an optional sign and the
    // digits that follow; 0 when there are none). The default when the key is missing or
    // its value is empty.
    int readInt(const std::string& section, const std::string& key, int fallback) const;
    // The key's text, surrounding blanks and one pair of enclosing quotes removed, cut to
    // CONFIG_TEXT_MAX characters. The default when the key is missing.
    std::string readText(const std::string& section, const std::string& key,
                         const std::string& fallback) const;

  private:
    struct Entry {
        std::string section;
        std::string key;
        std::string value;
    };
    // The first entry of that section and key; section and key names ignore case.
    const Entry* find(const std::string& section, const std::string& key) const;

    std::vector<Entry> entries_;
};
