#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/dl.h"
#include "ui/SkinExports.h"

using namespace uitest;

namespace {

using FrameFn = void* (*)(ui::Handle);
using UnframeFn = void (*)(void*);

class FramePluginTest : public UiFixture {};

// A plug-in links against nothing: the skinning interface it calls comes from this program.
TEST_F(FramePluginTest, APlugInFramesAWindowWithItsOwnPainterThroughTheExports) {
    ui::CreateParams p;
    p.style = ui::WS_CHILD | ui::WS_VISIBLE;
    p.rect = {50, 40, 350, 240};
    p.parent = top;
    p.proc = [](ui::Handle h, uint32_t msg, uintptr_t wp, intptr_t lp) { return ui::defWindowProc(h, msg, wp, lp); };
    ui::Handle win = ui::createWindow(p);
    ASSERT_NE(win, nullptr);
    EXPECT_NE(pixel(51, 41), 0x3060C0u);

    plat::dl::Library lib = plat::dl::load(VEXA_FRAME_PLUGIN);
    ASSERT_NE(lib, nullptr) << VEXA_FRAME_PLUGIN;
    auto frame = reinterpret_cast<FrameFn>(plat::dl::symbol(lib, "vexaPluginFrameWindow"));
    auto unframe = reinterpret_cast<UnframeFn>(plat::dl::symbol(lib, "vexaPluginUnframe"));
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(unframe, nullptr);

    void* framed = frame(win);
    ASSERT_NE(framed, nullptr);
    // The plug-in's metrics: 3-pixel borders and an 18-pixel caption.
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 294, 176}));
    EXPECT_EQ(ui::clientToScreen(win, {0, 0}), (ui::Point{53, 61}));
    EXPECT_EQ(pixel(51, 41), 0x3060C0u);
    EXPECT_EQ(pixel(348, 238), 0x3060C0u);
    EXPECT_EQ(pixel(200, 50), 0x3060C0u);

    // Its handle gone, the window is plain again, and the library can go.
    unframe(framed);
    ui::setPos(win, nullptr, 0, 0, 0, 0, ui::SWP_FRAMECHANGED | ui::SWP_NOZORDER | ui::SWP_NOMOVE | ui::SWP_NOSIZE);
    EXPECT_EQ(ui::getClientRect(win), (ui::Rect{0, 0, 300, 200}));
    plat::dl::unload(lib);
    ui::destroyWindow(win);
}

}  // namespace
