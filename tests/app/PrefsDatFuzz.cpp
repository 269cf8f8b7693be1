// prefs.dat over arbitrary bytes: no crash; a file that is not exactly one options file leaves
// the built-in action table; every action name stays terminated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/GameOptionsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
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
