// A plug-in that frames a window with a painter of its own, through the exported skinning
// interface only: the program's symbols resolve it when it is loaded.
#include <memory>

#include "ui/SkinExports.h"

namespace {

constexpr plat::gfx2d::Colour kPluginFrame = 0x3060C0;

class PluginFrame : public CFrameUser {
public:
    bool getMetrics(FrameMetrics& m) override {
        m = FrameMetrics{};
        m.captionHeight = 18;
        m.borderLeft = m.borderRight = m.borderBottom = 3;
        m.borderTop = 3;
        m.cornerSize = 3;
        return true;
    }
    void drawFrame(plat::gfx2d::DC& dc, const plat::ui::Rect& rect, const FrameState&, int, int) override {
        dc.fillRect(rect, plat::gfx2d::Brush{kPluginFrame});
    }
};

struct Framed {
    PluginFrame painter;
    CFrame frame;
};

}  // namespace

extern "C" VEXA_SKIN_EXPORT void* vexaPluginFrameWindow(plat::ui::Handle window) {
    auto f = std::make_unique<Framed>();
    if (f->frame.init(window, &f->painter) != 1 || !f->frame.isCustomized()) return nullptr;
    return f.release();
}

// Destroying the handle unhooks the window before the painter goes.
extern "C" VEXA_SKIN_EXPORT void vexaPluginUnframe(void* framed) { delete static_cast<Framed*>(framed); }
