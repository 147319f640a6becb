// Fuzz target: the ini reader. The bytes are a tarvok.ini; every key the engine reads must come
// out as a value within its limits or as the default.
#include "fuzzsupport.h"
#include "shell/commandloop.h"
#include "shell/inifile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file(data, size);
    IniFile ini(file.path());
    configuredHashSize(ini);
    ini.readInt(CONFIG_SECTION, "Book", 0);
    const std::string book = ini.readText(CONFIG_SECTION, "BookFile", "tarvokopenbook.bin");
    FUZZ_CHECK(book.size() <= CONFIG_TEXT_MAX, "a text value longer than its limit");
    FUZZ_CHECK(ini.readText("NoSuchSection", "Hash", "x") == "x", "a missing section");
    FUZZ_CHECK(ini.readInt(CONFIG_SECTION, "NoSuchKey", -7) == -7, "a missing key");
    return 0;
}
