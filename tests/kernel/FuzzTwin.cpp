// Binary twin files of the cached INI reader, as found on disk.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/CachedProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CachedProfile::Content content;
    bool ok = CachedProfile::parseTwin(bytes, content);
    if (!ok && !content.empty()) __builtin_trap();  // a damaged twin leaves nothing behind
    size_t total = 0;
    for (const auto& sec : content)
        for (const auto& kv : sec.second) total += sec.first.size() + kv.first.size() + kv.second.size();
    if (total > size) __builtin_trap();
    return 0;
}
