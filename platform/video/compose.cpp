// The desktop's picture of GDI drawing: each top-level window's drawing buffer with those of its
// visible descendants over it, presented whenever something shown changed while no 3D device
// owns the window.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/ui.h"

namespace plat::gfx2d {


namespace {

// Draws the window's buffer with its client area's origin at (ox, oy) of the picture, clipped,
// then its children over it in z-order.
void drawTree(Bitmap& out, ui::Handle w, int ox, int oy, ui::Rect clip) {
    if (!ui::isVisible(w)) return;
    const ui::Rect c = ui::getClientRect(w);
    // A child's or popup's own frame: its whole-window picture, under the client area's.
    if (ui::getParent(w) || ui::getOwner(w)) {
        if (std::shared_ptr<Bitmap> whole = existingWholeWindowBuffer(w)) {
            const ui::Rect in = ui::clientInsets(w);
            const int wx = ox - in.left, wy = oy - in.top;
            const int x0 = std::max(clip.left, wx), x1 = std::min(clip.right, wx + whole->width());
            const int y1 = std::min(clip.bottom, wy + whole->height());
            for (int y = std::max(clip.top, wy); y < y1 && x1 > x0; ++y)
                std::memcpy(out.row(y) + size_t(x0) * 3, whole->row(y - wy) + size_t(x0 - wx) * 3, size_t(x1 - x0) * 3);
        }
    }
    clip.left = std::max(clip.left, ox), clip.top = std::max(clip.top, oy);
    clip.right = std::min(clip.right, ox + c.width()), clip.bottom = std::min(clip.bottom, oy + c.height());
    if (clip.left >= clip.right || clip.top >= clip.bottom) return;
    // A window never drawn into shows what lies under it.
    const std::shared_ptr<const ui::Region> region = ui::getWindowRegion(w);
    if (std::shared_ptr<Bitmap> b = existingWindowBuffer(w)) {
        const int right = std::min(clip.right, ox + b->width()), bottom = std::min(clip.bottom, oy + b->height());
        if (region) {
            // Only the region's spans show; the rest of the window shows what lies under it.
            for (const ui::Region::Span& sp : region->spans) {
                const int y = oy + sp.y;
                if (y < clip.top || y >= bottom) continue;
                const int x0 = std::max(clip.left, ox + sp.x0), x1 = std::min(right, ox + sp.x1);
                if (x1 > x0)
                    std::memcpy(out.row(y) + size_t(x0) * 3, b->row(y - oy) + size_t(x0 - ox) * 3, size_t(x1 - x0) * 3);
            }
        } else {
            for (int y = clip.top; y < bottom; ++y)
                if (right > clip.left)
                    std::memcpy(out.row(y) + size_t(clip.left) * 3, b->row(y - oy) + size_t(clip.left - ox) * 3,
                                size_t(right - clip.left) * 3);
        }
    }
    const ui::Point origin = ui::clientToScreen(w, ui::Point{0, 0});
    for (ui::Handle child : ui::getChildren(w)) {
        const ui::Point o = ui::clientToScreen(child, ui::Point{0, 0});
        drawTree(out, child, ox + o.x - origin.x, oy + o.y - origin.y, clip);
    }
}

}  // namespace

BitmapPtr composeWindow(ui::Handle top) {
    if (!ui::isWindow(top)) return nullptr;
    const ui::Rect c = ui::getClientRect(top);
    auto out = std::make_shared<Bitmap>(std::max(1, c.width()), std::max(1, c.height()), 24);
    const ui::Rect all{0, 0, out->width(), out->height()};
    drawTree(*out, top, 0, 0, all);
    // Owned popups (tooltips, drop-down lists, floating pictures) lie over the whole tree.
    const ui::Point origin = ui::clientToScreen(top, ui::Point{0, 0});
    for (ui::Handle p : ui::ownedPopups(top)) {
        const ui::Point o = ui::clientToScreen(p, ui::Point{0, 0});
        drawTree(*out, p, o.x - origin.x, o.y - origin.y, all);
    }
    return out;
}

}  // namespace plat::gfx2d

namespace plat::ui {

namespace {
std::atomic<uint64_t> g_generation{1};
uint64_t g_presented = 0;
uint32_t g_lastPresentMs = 0;
// At most this often, so that drawing many windows in a row shows once.
constexpr uint32_t kMinPresentIntervalMs = 15;
}  // namespace

void gdiChanged() { ++g_generation; }

bool presentGdi(bool force) {
    Host& h = host();
    if (!h.showsImages()) return false;
    const uint64_t gen = g_generation.load();
    const uint32_t now = plat::time::tickMs();
    if (!force && (gen == g_presented || now - g_lastPresentMs < kMinPresentIntervalMs)) return false;
    g_presented = gen;
    g_lastPresentMs = now;
    bool any = false;
    std::vector<uint32_t> pixels;
    for (Handle w : topLevelWindows()) {
        if (!isVisible(w) || isIconic(w) || !gdiShown(w)) continue;
        gfx2d::BitmapPtr b = gfx2d::composeWindow(w);
        if (!b) continue;
        pixels.resize(size_t(b->width()) * size_t(b->height()));
        for (int y = 0; y < b->height(); ++y) {
            const uint8_t* p = b->row(y);
            uint32_t* o = pixels.data() + size_t(y) * size_t(b->width());
            for (int x = 0; x < b->width(); ++x, p += 3) o[x] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        any = h.presentImage(w, pixels.data(), b->width(), b->height()) || any;
    }
    return any;
}

}  // namespace plat::ui
