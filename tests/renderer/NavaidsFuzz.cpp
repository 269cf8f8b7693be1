// Fuzz target: bytes as a navaid data file.
#include <cstdint>
#include <fstream>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLNavaids.h"
#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        std::ofstream("tgen.ini", std::ios::binary) << "[Stream]\r\nEmulationNavaidsFile=f.nav\r\n";
        plat::ini::clearCache();
        return true;
    }();
    (void)ready;
    std::ofstream("f.nav", std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    CLNavaids n("tgen.ini");
    // Storage never passes what the bytes hold.
    if (n.recordsRead() > int32_t(size / CLNavaids::kRecordBytes) || n.count() < 0) __builtin_trap();
    return 0;
}
