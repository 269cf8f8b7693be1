// Profile functions over arbitrary file contents: no crash, no overrun, counts within the buffer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/ini.h"
#include "tests/support/FuzzFolder.h"

namespace {
const std::string& fuzzFile() {
    static const std::string path = "/tmp/plat_ini_fuzz_" + std::to_string(::getpid()) + ".ini";
    return path;
}

void check(bool ok) {
    if (!ok) std::abort();
}

void checkString(const char* buf, uint32_t n, uint32_t size) {
    check(n < size);
    check(buf[n] == '\0');
}
// A list ends in two NULs inside the buffer, whether it fitted or was cut.
void checkList(const char* buf, uint32_t n, uint32_t size) {
    check(n < size && buf[n] == '\0');
    check(n == 0 || buf[n - 1] == '\0' || (n == size - 2 && buf[n + 1] == '\0'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& f = fuzzFile();
    static const bool oddEntries = [&] {
        // A settings file that is a folder, a pipe or a link to nothing reads as empty; a write
        // into one is refused and leaves it as it was.
        readEachOddEntry(f, [&] {
            plat::ini::clearCache();
            char buf[64];
            check(plat::ini::getString("Menu", "PlayerMode", "def", buf, sizeof buf, f.c_str()) == 3);
            const auto type = std::filesystem::symlink_status(f).type();
            if (type == std::filesystem::file_type::symlink) return;  // a write makes the file
            check(!plat::ini::writeString("Menu", "PlayerMode", "x", f.c_str()));
            check(std::filesystem::symlink_status(f).type() == type);
        });
        return true;
    }();
    (void)oddEntries;
    FILE* out = std::fopen(f.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    plat::ini::clearCache();  // same path, maybe same size and time: parse anew

    char small[16], big[4096];
    uint32_t n = plat::ini::getSectionNames(big, sizeof big, f.c_str());
    checkList(big, n, sizeof big);
    n = plat::ini::getSectionNames(small, sizeof small, f.c_str());
    checkList(small, n, sizeof small);
    // Look up the first listed section and its first key, then some fixed names.
    std::string section = big;
    plat::ini::getString(section.c_str(), nullptr, "", big, sizeof big, f.c_str());
    std::string key = big;
    const char* sections[] = {section.c_str(), "Menu", "", "[x]"};
    const char* keys[] = {key.c_str(), "PlayerMode", "", "k "};
    for (const char* s : sections) {
        for (const char* k : keys) {
            n = plat::ini::getString(s, k, "def", small, sizeof small, f.c_str());
            checkString(small, n, sizeof small);
            n = plat::ini::getString(s, k, "def", big, sizeof big, f.c_str());
            checkString(big, n, sizeof big);
            (void)plat::ini::getInt(s, k, -1, f.c_str());
        }
        n = plat::ini::getString(s, nullptr, "", small, sizeof small, f.c_str());
        checkList(small, n, sizeof small);
    }
    // A write keeps the file readable and the written value readable back.
    if (!section.empty() && plat::ini::writeString(section.c_str(), "FuzzKey", "v", f.c_str())) {
        n = plat::ini::getString(section.c_str(), "FuzzKey", "", small, sizeof small, f.c_str());
        checkString(small, n, sizeof small);
    }
    std::remove(f.c_str());
    return 0;
}
