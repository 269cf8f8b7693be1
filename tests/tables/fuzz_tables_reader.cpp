// Feeds one input to the tables reader as a structure file and as a data file, saves what it
// read, reads that back, and opens every table through the manager.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TablesLib/TablesDB/TablesDB.h"
#include "TablesLib/TablesDB/TablesDBAPI.h"
#include "platform/fs.h"
#include "tables/TablesManager.h"
#include "tests/support/FuzzFolder.h"

namespace {
const std::string& scratch() {
    static const FuzzFolder dir("vexa_fuzz_tables");
    return dir.path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string file = scratch() + "/in.ini";
    const std::string out = scratch() + "/out.ini";
    static const bool oddEntries = [&] {
        // A structure or data file that is a folder, a pipe or a link to nothing is not read,
        // and a save over one fails without harm.
        readEachOddEntry(file, [&] {
            TablesManager tm(file);
            if (tm.loadData(file)) std::abort();
            tm.library().saveFile(file.c_str(), "");
        });
        return true;
    }();
    (void)oddEntries;
    if (!plat::fs::writeFileAtomic(file, input)) return 0;

    TablesManager tm(file);
    tm.loadData(file);
    TablesDBAPI& api = tm.library();
    api.saveFile(out.c_str(), "");
    api.releaseGroup("");
    api.loadData(out.c_str());

    for (const auto& t : TablesDB::instance().tablesList) {
        int32_t h = tm.openTable(t->name);
        if (h < 0) continue;
        for (const ColumnProp& c : t->tableStruct.columns) tm.addColumn(h, c.name);
        int32_t count = tm.loadRecords(h);
        std::string s;
        int32_t n = 0;
        for (int32_t r = 0; r < count && r < 64; ++r)
            for (int32_t c = 0; c < int32_t(t->tableStruct.columns.size()); ++c) {
                tm.getString(h, c, r, s);
                tm.getLong(h, c, r, n);
            }
        int32_t v = tm.findRecordString(h, 0, "x");
        tm.closeHandle(v);
    }
    return 0;
}
