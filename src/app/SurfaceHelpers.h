#pragma once
// Small drawing helpers shared by the in-flight display, the message boxes, the dialog
// controls and the shell screens: device contexts of display surfaces, off-screen surfaces,
// clearing and clipped copies, an inclusive point-in-rectangle test and fonts sized as a
// percentage of a reference height.
#include <memory>
#include <string>

#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"

// 1 with the context, 0 on failure.
int surfaceGetDC(plat::surf::Surface* surface, std::unique_ptr<plat::gfx2d::SurfaceDC>& dc);
int surfaceReleaseDC(plat::surf::Surface* surface, std::unique_ptr<plat::gfx2d::SurfaceDC>& dc);
std::shared_ptr<plat::surf::Surface> createOffscreenSurface(plat::surf::DirectDraw* dd, int width, int height);
int32_t clearSurface(plat::surf::Surface* surface, uint32_t fill);
// The source rectangle cut to the source, the destination to the destination; 1 on success.
int blitSurfaceRect(plat::surf::Surface* dst, int x, int y, int width, int height, plat::surf::Surface* src, int sx,
                    int sy);
// Edges included.
inline bool pointInRect(int x, int y, int left, int top, int right, int bottom) {
    return left <= x && x <= right && top <= y && y <= bottom;
}
// The height a font of percent of the measured letter height asks for: -(measured x 0.01 x
// percent + 0.5), truncated.
int scaledFontHeight(int percent, int measuredHeight);
// The font of that percentage of the measured height of the alphabet at height -100.
plat::gfx2d::FontPtr createScaledFont(int percent, int weight, bool italic, const std::string& face);
