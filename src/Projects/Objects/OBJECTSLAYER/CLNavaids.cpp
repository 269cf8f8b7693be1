/*
 * Reads a table of fixed-size records from a binary file whose path comes from an ini setting, and
 * hands them out by index. The constructor looks up the path and starts the read; a path of NULL
 * leaves the table empty and emulation off. When the file is short, the whole records read so far
 * are kept.
 */
#include "Projects/Objects/OBJECTSLAYER/CLNavaids.h"

#include <cstdio>

#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/le.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Navaids";
}

CLNavaids::CLNavaids(const std::string& settingsFile) {
    char path[260];
    plat::ini::getString("Stream", "EmulationNavaidsFile", "NULL", path, sizeof path, settingsFile.c_str());
    if (plat::crt::stricmp(path, "NULL") == 0) return;
    // Set before the read, so emulation stays on even when the file cannot be opened.
    _emulation = true;
    initData(path);
}

bool CLNavaids::initData(const std::string& path) {
    _count = 0;
    _records.clear();
    FILE* f = plat::fs::open(path, "rb");
    if (!f) {
        logInfo(theErrorLog(), kSource, __LINE__, "ERROR: initData: cannot open %s\n", path.c_str());
        return false;
    }
    unsigned char head[4];
    // Too short for a count still returns true, with a count of 0; a failed open is what returns
    // false.
    if (std::fread(head, 1, 4, f) != 4) {
        logInfo(theErrorLog(), kSource, __LINE__, "ERROR: No NavaidsCountData");
        std::fclose(f);
        return true;
    }
    const int32_t declared = int32_t(plat::le::get32(head));
    // A negative count cannot be allocated: none is kept, and said as the mismatch it is.
    if (declared < 0) {
        logInfo(theErrorLog(), kSource, __LINE__, "ERROR: NavaidsCountData != NavRealCount\n");
        std::fclose(f);
        return true;
    }
    _count = declared;
    // Storage grows with the records the file holds, never with the count it declares.
    Record r;
    while (int32_t(_records.size()) < _count && std::fread(r.data(), 1, r.size(), f) == r.size()) _records.push_back(r);
    if (int32_t(_records.size()) < _count)
        logInfo(theErrorLog(), kSource, __LINE__, "ERROR: NavaidsCountData != NavRealCount\n");
    std::fclose(f);
    return true;
}

// With 5 records declared and 3 read, record(4) gives 37 zero bytes.
CLNavaids::Record CLNavaids::record(int32_t i) const {
    return i >= 0 && i < int32_t(_records.size()) ? _records[size_t(i)] : Record{};
}
