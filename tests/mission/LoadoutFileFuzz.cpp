// Input: a loadout file (".ldt"), read as the loadout editor reads one.
#include <cstdint>
#include <fstream>
#include <string>

#include "mission/LoadoutManager.h"
#include "platform/ini.h"
#include "tests/support/FuzzFolder.h"

// Whatever the bytes, the reader must either accept the file with its texts and quantities inside
// their limits, -1 being the lowest quantity, or refuse it with a reason. Anything else traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzFolder folder("fuzz_ldt");
    const std::string path = folder.file("input.ldt");
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    // Every input uses the same path, so a cached copy of the previous file could be read instead.
    plat::ini::clearCache();
    LoadoutManager::LoadoutFile file;
    std::string why;
    if (LoadoutManager::readLoadoutFile(path, file, why)) {
        if (file.plane.size() > size_t(LoadoutManager::kFileTextLimit)) __builtin_trap();
        for (int s = 0; s < LoadoutManager::kStations; ++s) {
            if (file.weapons[size_t(s)].size() > size_t(LoadoutManager::kFileTextLimit)) __builtin_trap();
            const int32_t q = file.quantities[size_t(s)];
            if (q < -1 || q > LoadoutManager::kMaxFileQuantity) __builtin_trap();
        }
    } else if (why.empty()) {
        __builtin_trap();
    }
    return 0;
}
