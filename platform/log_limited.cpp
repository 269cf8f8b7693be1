#include "platform/log_limited.h"

#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/log.h"
#include "platform/time.h"

namespace plat::log {
namespace {
struct Held {
    uint32_t lastMs = 0;
    unsigned count = 0;
};
struct Limits {
    std::mutex m;
    std::unordered_map<std::string, Held> kinds;
};
Limits& limits() {
    static Limits l;
    return l;
}
}  // namespace

void warningLimited(const std::string& kind, const char* format, ...) {
    if (!wanted(Level::Warning)) return;
    // Kinds are fixed texts and small numbers; a peer inventing ever new ones only empties the
    // table now and then.
    constexpr size_t kMaxKinds = 4096;
    const uint32_t now = plat::time::tickMs();
    unsigned held = 0;
    {
        Limits& l = limits();
        std::lock_guard<std::mutex> lock(l.m);
        if (l.kinds.size() >= kMaxKinds && !l.kinds.count(kind)) l.kinds.clear();
        auto [it, fresh] = l.kinds.try_emplace(kind);
        Held& h = it->second;
        if (!fresh && now - h.lastMs < 1000) {
            ++h.count;
            return;
        }
        held = h.count;
        h.count = 0;
        h.lastMs = now;
    }
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    if (held) text += " (" + std::to_string(held) + " more like it held back)";
    write(Level::Warning, text);
}

void forgetLimitedKinds() {
    Limits& l = limits();
    std::lock_guard<std::mutex> lock(l.m);
    l.kinds.clear();
}

}  // namespace plat::log
