#pragma once
// The shell's fonts by point size, 5 to 50, each made on first use and kept for the process.
#include "platform/video/gfx2d.h"

class ShellFontCache {
public:
    static constexpr int kMinPoints = 5, kMaxPoints = 50;
    // Null outside kMinPoints..kMaxPoints.
    static plat::gfx2d::FontPtr get(int points);
    // The height the font is made with: minus the points at 96 per 72, rounded as MulDiv does.
    static int heightFor(int points);
    static int weightFor(int points) { return points >= 20 ? 600 : 400; }
};
