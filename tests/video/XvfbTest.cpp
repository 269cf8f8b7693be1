// A real window on an X server (run under xvfb-run): what the window shows after a present is
// exactly the back buffer. Without a display the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/video/d3d.h"
#include "platform/video/gpu.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;
namespace ui = plat::ui;

TEST(Xvfb, TheWindowShowsTheBackBufferAfterAPresent) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    // The profile is chosen before the host is asked for its name, since the test needs the real
    // SDL host and not the one the Test profile gives.
    plat::profile::set(plat::profile::Profile::Desktop);
    if (std::string(ui::host().name()) != "sdl") GTEST_SKIP() << "SDL cannot open the display";
    constexpr int kW = 96, kH = 64;
    ui::CreateParams p;
    p.title = "xvfb";
    p.style = ui::WS_CAPTION | ui::WS_VISIBLE;
    const ui::Rect in = ui::frameInsets(p.style);
    // The outer rectangle is grown by the frame so that the client area is exactly the back
    // buffer's 96 x 64. Any other size would make the present scale the picture, and a pixel by
    // pixel comparison would fail.
    p.rect = ui::Rect{20, 20, 20 + kW + in.left + in.right, 20 + kH + in.top + in.bottom};
    ui::Handle w = ui::createWindow(p);
    ASSERT_NE(w, nullptr);
    void* native = ui::nativeWindow(w);
    ASSERT_NE(native, nullptr);

    int32_t r;
    auto dd = surf::DirectDraw::create(nullptr, r);
    ASSERT_EQ(dd->setCooperativeLevel(w, surf::DDSCL_NORMAL), surf::DD_OK);
    std::shared_ptr<surf::Surface> primary, back;
    surf::SurfaceDesc pd;
    pd.caps = surf::DDSCAPS_PRIMARYSURFACE;
    ASSERT_EQ(dd->createSurface(pd, primary), surf::DD_OK);
    std::shared_ptr<surf::Clipper> clip;
    // The primary surface stands for the screen, and the clipper ties it to this window. That is
    // why the present below takes its rectangle in screen coordinates.
    dd->createClipper(clip);
    clip->setWindow(w);
    primary->setClipper(clip);
    surf::SurfaceDesc bd;
    bd.width = kW, bd.height = kH;
    // The 3D device flag asks for a surface that can be a render target; the check on gpu() below
    // makes sure it has its GPU side before a device is made on it.
    bd.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_3DDEVICE;
    ASSERT_EQ(dd->createSurface(bd, back), surf::DD_OK);
    ASSERT_NE(back->gpu(), nullptr);
    auto api = d3d::Direct3D::fromDirectDraw(dd, r);
    std::shared_ptr<d3d::Device> device;
    ASSERT_EQ(api->createDevice(d3d::hardwareDevice().guid, back, device), surf::D3D_OK);
    std::shared_ptr<d3d::Viewport> view;
    api->createViewport(view);
    device->addViewport(view);
    device->setCurrentViewport(view.get());
    d3d::ViewportDesc vd;
    vd.width = kW, vd.height = kH;
    view->setViewport(vd);
    // The clear colour's low 24 bits, 0x204060, are looked for again at the end in pixel 0, which
    // lies outside the triangle.
    device->clearRects({{0, 0, kW, kH}}, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f);
    device->beginScene();
    // The triangle is lopsided and has a different colour at each corner, so a present that
    // mirrors, shifts or swaps colour channels cannot match by chance.
    const d3d::TLVertex tri[3] = {{8, 8, 0.5f, 1, 0xFFFF8000, 0xFF000000, 0, 0},
                                  {88, 16, 0.5f, 1, 0xFF00FF80, 0xFF000000, 0, 0},
                                  {20, 60, 0.5f, 1, 0xFF8080FF, 0xFF000000, 0, 0}};
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, tri, 3, 0), surf::D3D_OK);
    device->endScene();

    for (int i = 0; i < 3; ++i) {  // the server maps the window in its own time
        // The origin is asked for on every pass, because the window may be moved while it is being
        // mapped. The messages pumped after each present let the window catch up with the server.
        const ui::Point o = ui::clientToScreen(w, {0, 0});
        const ui::Rect dst{o.x, o.y, o.x + kW, o.y + kH};
        ASSERT_EQ(primary->blt(&dst, back.get(), nullptr, surf::DDBLT_WAIT), surf::DD_OK);
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
    }
    std::vector<uint32_t> shown;
    ASSERT_TRUE(plat::gl::readWindow(native, kW, kH, shown));

    surf::LockInfo li;
    ASSERT_EQ(back->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), surf::DD_OK);
    // The back buffer is copied into tightly packed rows, 96 pixels each, to line up with the
    // picture read from the window. The surface's own rows are pitch bytes apart, which may be
    // more than 96 * 4.
    std::vector<uint32_t> drawn(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint32_t v;
            std::memcpy(&v, li.pixels + size_t(y) * li.pitch + size_t(x) * 4, 4);
            // The top byte is dropped because it holds no colour, and the comparison is of
            // 0xRRGGBB values.
            drawn[size_t(y) * kW + x] = v & 0xFFFFFF;
        }
    back->unlock();
    // Written before the comparison, so that a failing run leaves the picture the message points
    // to.
    plat::png::write("xvfb_window.png", kW, kH, shown);
    size_t differ = 0;
    // Mismatches are added up into one number, so a wrong picture gives a single failure and not
    // one for each of 6144 pixels.
    for (size_t i = 0; i < drawn.size(); ++i) differ += drawn[i] != shown[i];
    EXPECT_EQ(differ, 0u) << "see xvfb_window.png";
    EXPECT_EQ(drawn[0], 0x204060u);
    // GPU objects go while their window, and so the context, still exists.
    device.reset();
    back.reset();
    primary.reset();
    ui::destroyWindow(w);
}

namespace {

// A 3D device on a new offscreen surface of the given DirectDraw, one viewport over it.
struct Drawn {
    std::shared_ptr<surf::Surface> back;
    std::shared_ptr<d3d::Device> device;
    std::shared_ptr<d3d::Viewport> view;
};
// Fills out step by step and returns nothing, as the ASSERT macros require. A failed one leaves
// this function only, with out partly filled, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
// to stop as well.
void openDevice(const std::shared_ptr<surf::DirectDraw>& dd, int w, int h, Drawn& out) {
    int32_t r;
    surf::SurfaceDesc bd;
    bd.width = w, bd.height = h;
    bd.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_3DDEVICE;
    // The format is stated and not left to the DirectDraw object, as one of the callers has no
    // window. drawAndRead depends on it: it steps 4 bytes per pixel.
    bd.format = surf::formatX888();
    bd.formatGiven = true;
    ASSERT_EQ(dd->createSurface(bd, out.back), surf::DD_OK);
    ASSERT_NE(out.back->gpu(), nullptr);
    auto api = d3d::Direct3D::fromDirectDraw(dd, r);
    ASSERT_EQ(api->createDevice(d3d::hardwareDevice().guid, out.back, out.device), surf::D3D_OK);
    api->createViewport(out.view);
    out.device->addViewport(out.view);
    out.device->setCurrentViewport(out.view.get());
    d3d::ViewportDesc vd;
    vd.width = w, vd.height = h;
    out.view->setViewport(vd);
}

// Fills the target with one colour and returns the pixel at 8, 8 as 0xRRGGBB. The black clear
// comes first so that a draw that does nothing reads as 0 and an earlier picture cannot pass for
// the new one. The sizes are fixed, so the surface must be at least 16 x 16. The checks are
// EXPECTs because an ASSERT cannot be used in a function that returns a value.
uint32_t drawAndRead(Drawn& d, uint32_t colour) {
    d.device->clearRects({{0, 0, 16, 16}}, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f);
    d.device->beginScene();
    const d3d::TLVertex q[4] = {{0, 0, 0.5f, 1, colour, 0xFF000000, 0, 0},
                                {16, 0, 0.5f, 1, colour, 0xFF000000, 0, 0},
                                {16, 16, 0.5f, 1, colour, 0xFF000000, 0, 0},
                                {0, 16, 0.5f, 1, colour, 0xFF000000, 0, 0}};
    EXPECT_EQ(d.device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
    d.device->endScene();
    surf::LockInfo li;
    EXPECT_EQ(d.back->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), surf::DD_OK);
    uint32_t v = 0;
    // Eight rows down and 8 * 4 = 32 bytes along: the middle of the quad, well away from its
    // edges.
    std::memcpy(&v, li.pixels + size_t(8) * li.pitch + 8 * 4, 4);
    d.back->unlock();
    return v & 0xFFFFFF;
}

}  // namespace

// The flight's window closes (or opens again at a new size) while the GL context is current on
// it: the platform then leaves no context current, and the next draw, image or window must
// still find one.
TEST(Xvfb, TheDeviceDrawsOnAfterTheWindowItDrewInIsGone) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    plat::profile::set(plat::profile::Profile::Desktop);
    if (std::string(ui::host().name()) != "sdl") GTEST_SKIP() << "SDL cannot open the display";
    ui::CreateParams p;
    p.title = "gone";
    p.style = ui::WS_CAPTION | ui::WS_VISIBLE;
    p.rect = ui::Rect{20, 20, 120, 120};
    int32_t r;
    std::shared_ptr<surf::DirectDraw> dd;
    // Declared outside the block below, so that the first device is still there when its window is
    // not.
    Drawn first, later, again;
    {
        ui::Handle w = ui::createWindow(p);
        ASSERT_NE(w, nullptr);
        dd = surf::DirectDraw::create(nullptr, r);
        ASSERT_EQ(dd->setCooperativeLevel(w, surf::DDSCL_NORMAL), surf::DD_OK);
        ASSERT_NO_FATAL_FAILURE(openDevice(dd, 16, 16, first));
        // This draw comes before the window is destroyed, so the device has really worked with it.
        // Each later step uses another colour, and 0xFFFF8000 reads back as 0xFF8000 once the top
        // byte is masked.
        EXPECT_EQ(drawAndRead(first, 0xFFFF8000), 0xFF8000u);
        ui::destroyWindow(w);
    }
    // Drawn before and after: a device that outlives its window, and one made with none.
    EXPECT_EQ(drawAndRead(first, 0xFF00FF00), 0x00FF00u);
    // A second DirectDraw object with no window at all: creating its surface and device needs a GL
    // context just as drawing does, after the only window is gone.
    auto windowless = surf::DirectDraw::create(nullptr, r);
    windowless->setCooperativeLevel(nullptr, surf::DDSCL_NORMAL);
    ASSERT_NO_FATAL_FAILURE(openDevice(windowless, 16, 16, later));
    EXPECT_EQ(drawAndRead(later, 0xFF0000FF), 0x0000FFu);
    // A window opened after it (perhaps at the freed one's address) gets the context again.
    ui::Handle w2 = ui::createWindow(p);
    ASSERT_NE(w2, nullptr);
    auto dd2 = surf::DirectDraw::create(nullptr, r);
    ASSERT_EQ(dd2->setCooperativeLevel(w2, surf::DDSCL_NORMAL), surf::DD_OK);
    ASSERT_NO_FATAL_FAILURE(openDevice(dd2, 16, 16, again));
    EXPECT_EQ(drawAndRead(again, 0xFFFFFFFF), 0xFFFFFFu);
    // The three devices and their surfaces are released while the second window still exists, and
    // only then is that window destroyed.
    first = later = again = Drawn{};
    ui::destroyWindow(w2);
}
