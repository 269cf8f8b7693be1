// prefs.dat over arbitrary bytes: no crash; a file that is not exactly one options file leaves
// the built-in action table; every action name stays terminated. The same bytes as sim.ibx get
// a reason or none.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fstream>

#include "app/CSimApp.h"
#include "app/GameOptionsRecord.h"
#include "platform/ini.h"
#include "tests/support/FuzzFolder.h"

namespace {
const FuzzFolder& folder() {
    static const FuzzFolder f("vexa_fuzz_prefs");
    return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const bool oddEntries = [] {
        // prefs.dat and sim.ibx as a folder, a pipe or a link to nothing: said, never read.
        for (const char* name : {"prefs.dat", "sim.ibx"}) {
            const std::string path = folder().file(name);
            readEachOddEntry(path, [&] {
                GameOptionsRecord odd;
                const std::string said = name[0] == 'p' ? odd.loadFile(path) : settingsFileProblem(path);
                if (said.empty() || std::memcmp(odd.actions, GameOptionsRecord::defaultTable(), sizeof odd.actions) != 0)
                    std::abort();
            });
        }
        return true;
    }();
    (void)oddEntries;
    // The same bytes as the settings file: a reason or none, never a crash.
    {
        const std::string sim = folder().file("sim.ibx");
        std::ofstream(sim, std::ios::binary | std::ios::trunc) << bytes;
        plat::ini::clearCache();
        (void)settingsFileProblem(sim);
    }
    GameOptionsRecord r;
    r.loadBytes(bytes, "fuzz");
    if (size != GameOptionsRecord::kFileBytes &&
        std::memcmp(r.actions, GameOptionsRecord::defaultTable(), sizeof r.actions) != 0)
        std::abort();
    for (const ActionRecord& a : r.actions)
        if (std::memchr(a.name, '\0', sizeof a.name) == nullptr) std::abort();
    if (!(r.scoreFactor() >= 0.0f)) std::abort();
    return 0;
}
