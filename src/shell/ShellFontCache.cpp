/*
 * Hands out one cached font per point size, created on demand.
 */
#include "shell/ShellFontCache.h"

#include <array>

namespace g2 = plat::gfx2d;

namespace {
std::array<g2::FontPtr, ShellFontCache::kMaxPoints - ShellFontCache::kMinPoints + 1>& table() {
    static std::array<g2::FontPtr, ShellFontCache::kMaxPoints - ShellFontCache::kMinPoints + 1> fonts;
    return fonts;
}
}  // namespace

// Adding 36, half of 72, rounds to the nearest: 20 points give 1956 / 72 = 27, returned as -27, a
// character height.
int ShellFontCache::heightFor(int points) { return -((points * 96 + 36) / 72); }

g2::FontPtr ShellFontCache::get(int points) {
    if (points < kMinPoints || points > kMaxPoints) return nullptr;
    g2::FontPtr& f = table()[size_t(points - kMinPoints)];
    // An empty face: the system's default one.
    if (!f) f = g2::Font::create(heightFor(points), weightFor(points), false, "");
    return f;
}
