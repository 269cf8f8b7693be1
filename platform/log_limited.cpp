#include "platform/log_limited.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/log.h"
#include "platform/time.h"

namespace plat::log {
namespace {
// The kinds said, by a 64-bit hash of their text in a table made once: a kind costs no
// allocation, however many a peer invents (a table three quarters full is emptied).
constexpr size_t kSlots = 8192;
struct Held {
    uint64_t hash = 0;  // 0: a free slot
    uint32_t lastMs = 0;
    unsigned count = 0;
};
struct Limits {
    std::mutex m;
    Held slots[kSlots];
    size_t used = 0;
};
Limits& limits() {
    static Limits l;
    return l;
}
uint64_t hashOf(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h ? h : 1;
}
}  // namespace

void warningLimited(std::string_view kind, const char* format, ...) {
    if (!wanted(Level::Warning)) return;
    const uint32_t now = plat::time::tickMs();
    const uint64_t hash = hashOf(kind);
    unsigned held = 0;
    {
        Limits& l = limits();
        std::lock_guard<std::mutex> lock(l.m);
        size_t i = size_t(hash % kSlots);
        while (l.slots[i].hash && l.slots[i].hash != hash) i = (i + 1) % kSlots;
        bool fresh = l.slots[i].hash == 0;
        if (fresh && l.used >= kSlots / 4 * 3) {
            for (Held& e : l.slots) e = Held{};
            l.used = 0;
            i = size_t(hash % kSlots);
        }
        if (fresh) {
            l.slots[i].hash = hash;
            ++l.used;
        }
        Held& h = l.slots[i];
        if (!fresh && now - h.lastMs < 1000) {
            ++h.count;
            return;
        }
        held = h.count;
        h.count = 0;
        h.lastMs = now;
    }
    // Formed on the stack: a flood of refusals allocates nothing once its kinds are known.
    char text[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (n >= 0 && size_t(n) >= sizeof text) {
        // A long line the old way, whole.
        std::string line = vformat(format, args);
        va_end(args);
        if (held) line += " (" + std::to_string(held) + " more like it held back)";
        write(Level::Warning, line);
        return;
    }
    va_end(args);
    if (n < 0) return;
    if (held) {
        const int more = std::snprintf(text + n, sizeof text - size_t(n), " (%u more like it held back)", held);
        if (more > 0) n = std::min(n + more, int(sizeof text) - 1);
    }
    writeView(Level::Warning, std::string_view(text, size_t(n)));
}

void forgetLimitedKinds() {
    Limits& l = limits();
    std::lock_guard<std::mutex> lock(l.m);
    for (Held& e : l.slots) e = Held{};
    l.used = 0;
}

}  // namespace plat::log
