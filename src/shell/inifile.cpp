/*
 * Parses an ini file once, in the constructor, into a flat list of section, key and value in file
 * order, and answers lookups by scanning that list. Keys above the first section header are stored
 * under an empty section name. Duplicates are all kept, but the scan stops at the first, so the
 * earliest line wins. The pointers find returns point into entries_, which stays unchanged after
 * construction.
 */
#include "shell/inifile.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

namespace {
std::string trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    return text.substr(first, last - first);
}

bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Both ends must carry the same quote mark, and a lone quote is too short to be a pair. Since the
// value is trimmed before this runs, blanks inside the quotes survive.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}
} // namespace

IniFile::IniFile(const std::string& fileName) {
    std::ifstream file(fileName);
    std::string line, section;
    while (std::getline(file, line)) {
        std::string text = trimmed(line);
        if (text.empty() || text[0] == ';' || text[0] == '#') continue;
        if (text[0] == '[') {
            size_t close = text.find(']');
            // A header without its closing bracket takes the rest of the line as its name. In
            // "[Engine] x" the bracket is at 7, so the 6 characters "Engine" are kept and the rest
            // is ignored.
            section =
                trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            continue;
        }
        // The split is at the first equals sign, so "a=b=c" gives key "a" and value "b=c".
        size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trimmed(text.substr(0, equals));
        if (key.empty()) continue;
        entries_.push_back({section, key, unquoted(trimmed(text.substr(equals + 1)))});
    }
}

const IniFile::Entry* IniFile::find(const std::string& section, const std::string& key) const {
    for (const Entry& entry : entries_)
        if (sameName(entry.section, section) && sameName(entry.key, key)) return &entry;
    return nullptr;
}

int IniFile::readInt(const std::string& section, const std::string& key, int fallback) const {
    const Entry* entry = find(section, key);
    if (!entry || entry->value.empty()) return fallback;
    // Like atoi, but a number beyond the int range stops at its limit instead of wrapping.
    long long value = std::strtoll(entry->value.c_str(), nullptr, 10);
    // strtoll itself stops at the long long limits, so even a longer run of digits ends up here
    // with the right sign.
    if (value > 2147483647LL) return 2147483647;
    if (value < -2147483647LL - 1) return -2147483647 - 1;
    return int(value);
}

std::string IniFile::readText(const std::string& section, const std::string& key,
                              const std::string& fallback) const {
    const Entry* entry = find(section, key);
    // The cut below applies to the fallback as well as to a value from the file.
    std::string value = entry ? entry->value : fallback;
    if (value.size() > CONFIG_TEXT_MAX) value.resize(CONFIG_TEXT_MAX);
    return value;
}
