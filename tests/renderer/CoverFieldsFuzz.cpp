// Fuzz target: bytes as a terrain cover fields file (behind a proper header when the first byte
// is even, as given otherwise), read into the block matrix of a small cover settings file.
#include <cstdint>
#include <fstream>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "platform/ini.h"
#include "platform/video/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        plat::profile::set(plat::profile::Profile::Test);
        std::ofstream("CTM_DB.ini", std::ios::binary) << "[CTM0]\r\nTCoverIniFile=T.ini\r\n";
        std::ofstream("T.ini", std::ios::binary)
            << "[Ranges]\r\nBlockDimension=500\r\nXCoordMin=-1000\r\nXCoordMax=4000\r\nYCoordMin=0\r\n"
               "YCoordMax=3000\r\n[Files]\r\nFieldsDataFileName=T.fld\r\n";
        plat::ini::clearCache();
        return true;
    }();
    (void)ready;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (size > 0 && data[0] % 2 == 0) bytes = "Terra-TCover2.0" + bytes.substr(1);
    std::ofstream("T.fld", std::ios::binary | std::ios::trunc) << bytes;
    CLTCoverMgr cover(nullptr, 0, "CTM_DB.ini", "");
    if (cover.loadFields()) {
        for (const CoverField& f : cover.fields())
            if (f.group < 0 || f.group >= CLTCoverMgr::kGroups) __builtin_trap();
        for (int r = 0; r < cover.rows(); ++r)
            for (int c = 0; c < cover.cols(); ++c)
                for (int i : cover.cell(r, c))
                    if (i < 0 || size_t(i) >= cover.fields().size()) __builtin_trap();
    }
    return 0;
}
