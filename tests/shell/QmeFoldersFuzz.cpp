// Fuzz target: bytes as "QMEfolders.ini", then the load dialog walks down every folder it lists
// (a bounded number of steps) and back up. The path never grows past its limit, never names
// ".." and every entry of the list is one the dialog holds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/video/profile.h"
#include "ui/dlgLoad.h"

namespace {

int steps = 0;

bool climbsOut(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == ".." || part == ".") return true;
        start = end + 1;
    }
    return false;
}

void walk(dlgLoad& d, int depth) {
    if (d.currentPath().size() > dlgLoad::kMaxPath || climbsOut(d.currentPath())) std::abort();
    if (d.fileList().getCount() != d.entryCount() || d.folderCount() > dlgLoad::kMaxSubfolders) std::abort();
    if (depth > 6) return;
    for (int i = 0; i < d.folderCount() && steps < 200; ++i) {
        ++steps;
        const std::string before = d.currentPath();
        if (!d.openFolder(i)) continue;
        walk(d, depth + 1);
        d.folderUp();
        if (d.currentPath() != before) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        plat::profile::set(plat::profile::Profile::Test);
        plat::fs::makeDirs("fuzz_qme/Qme");
        plat::fs::writeFileAtomic("fuzz_qme/Qme/a.pms", "x");
        ready = true;
    }
    const std::string file = "fuzz_qme_folders.ini";
    if (!plat::fs::writeFileAtomic(file, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    plat::ini::clearCache();
    dlgLoad d(nullptr, "QMEMissions", file, "fuzz_qme", "no-data");
    if (!d.create()) return 0;
    steps = 0;
    walk(d, 0);
    for (int i = 0; i < 8; ++i) d.folderUp();
    return 0;
}
