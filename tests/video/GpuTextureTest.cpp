// Textures own their GL copy: releasing a texture gives its GPU memory back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/gpu.h"
#include "platform/video/surf.h"
#include "tests/support/OffscreenDevice.h"

namespace {

namespace surf = plat::surf;
namespace d3d = plat::d3d;

class GpuTextureTest : public ::testing::Test, protected OffscreenDevice {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openOffscreenDevice(32));
        if (!hasGpu) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        device->beginScene();
    }

    // A 4 x 4 texture, drawn once so the backend makes its GL copy.
    std::shared_ptr<d3d::Texture> drawnTexture() {
        surf::SurfaceDesc td;
        td.width = td.height = 4;
        td.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        td.format = surf::format565();
        td.formatGiven = true;
        std::shared_ptr<surf::Surface> s;
        EXPECT_EQ(dd->createSurface(td, s), surf::DD_OK);
        std::shared_ptr<d3d::Texture> t;
        EXPECT_EQ(device->createTexture(s, t), surf::D3D_OK);
        t->load(*s);
        device->setTexture(0, t.get());
        const d3d::TLVertex q[4] = {{0, 0, 0.5f, 1, ~0u, ~0u, 0, 0},
                                    {8, 0, 0.5f, 1, ~0u, ~0u, 1, 0},
                                    {8, 8, 0.5f, 1, ~0u, ~0u, 1, 1},
                                    {0, 8, 0.5f, 1, ~0u, ~0u, 0, 1}};
        EXPECT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
        device->setTexture(0, nullptr);
        return t;
    }
};

TEST_F(GpuTextureTest, ReleasedTexturesFreeTheirGlCopy) {
    const int before = plat::gl::liveTextureCount();
    {
        auto held = drawnTexture();
        EXPECT_EQ(plat::gl::liveTextureCount(), before + 1);
    }
    EXPECT_EQ(plat::gl::liveTextureCount(), before);
    // A long flight makes textures resident again and again: the count never climbs.
    for (int i = 0; i < 10000; ++i) {
        drawnTexture();
        ASSERT_EQ(plat::gl::liveTextureCount(), before) << i;
    }
}

TEST_F(GpuTextureTest, ATextureOutlivesTheDeviceThatDrewIt) {
    const int before = plat::gl::liveTextureCount();
    auto kept = drawnTexture();
    device->endScene();
    device.reset();
    EXPECT_EQ(plat::gl::liveTextureCount(), before + 1);
    kept.reset();
    EXPECT_EQ(plat::gl::liveTextureCount(), before);
}

// The 3D picture's rows as 0xRRGGBB, read through a whole lock.
std::vector<uint32_t> rowsOf(surf::Surface& s) {
    surf::LockInfo li;
    EXPECT_EQ(s.lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY), surf::DD_OK);
    std::vector<uint32_t> px(size_t(s.width()) * s.height());
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            std::memcpy(&px[size_t(y) * s.width() + x], li.pixels + size_t(y) * li.pitch + size_t(x) * 4, 4);
            px[size_t(y) * s.width() + x] &= 0xFFFFFF;
        }
    s.unlock();
    return px;
}

void quad(d3d::Device& device, float top, float bottom, uint32_t colour) {
    const d3d::TLVertex q[4] = {{0, top, 0.5f, 1, colour, 0xFF000000u, 0, 0},
                                {32, top, 0.5f, 1, colour, 0xFF000000u, 0, 0},
                                {32, bottom, 0.5f, 1, colour, 0xFF000000u, 0, 0},
                                {0, bottom, 0.5f, 1, colour, 0xFF000000u, 0, 0}};
    EXPECT_EQ(device.drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
}

// A texture loaded again (the cockpit's drawing, every frame) shows its new texels: they are
// written into the GL copy it has.
TEST_F(GpuTextureTest, ATextureLoadedAgainShowsItsNewTexels) {
    auto surfaceOf = [&](int size, uint16_t texel) {
        surf::SurfaceDesc td;
        td.width = td.height = size;
        td.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        td.format = surf::format565();
        td.formatGiven = true;
        std::shared_ptr<surf::Surface> s;
        EXPECT_EQ(dd->createSurface(td, s), surf::DD_OK);
        surf::LockInfo li;
        EXPECT_EQ(s->lock(li, surf::DDLOCK_WAIT), surf::DD_OK);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) std::memcpy(li.pixels + size_t(y) * li.pitch + size_t(x) * 2, &texel, 2);
        s->unlock();
        return s;
    };
    std::shared_ptr<d3d::Texture> t;
    ASSERT_EQ(device->createTexture(surfaceOf(4, 0xF800), t), surf::D3D_OK);
    const d3d::TLVertex q[4] = {{0, 0, 0.5f, 1, ~0u, 0xFF000000u, 0, 0},
                                {32, 0, 0.5f, 1, ~0u, 0xFF000000u, 1, 0},
                                {32, 32, 0.5f, 1, ~0u, 0xFF000000u, 1, 1},
                                {0, 32, 0.5f, 1, ~0u, 0xFF000000u, 0, 1}};
    const struct {
        int size;
        uint16_t texel;
        uint32_t shown;
    } loads[] = {{4, 0xF800, 0xFF0000}, {4, 0x07E0, 0x00FF00}, {4, 0x001F, 0x0000FF}, {4, 0xF800, 0xFF0000}};
    // Within the widening of five or six bits to eight.
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    device->endScene();
    for (const auto& l : loads) {
        auto s = surfaceOf(l.size, l.texel);
        t->load(*s);
        device->beginScene();
        device->setTexture(0, t.get());
        ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
        device->setTexture(0, nullptr);
        device->endScene();
        const uint32_t shown = rowsOf(*target)[size_t(16) * 32 + 16];
        EXPECT_TRUE(near(shown, l.shown)) << std::hex << shown << " for " << l.texel << " at " << std::dec << l.size;
    }
    device->beginScene();
}

// The message band over the 3D picture reads and writes back only its own rows: the rows
// around it keep the picture, and what it wrote survives whatever comes next (a whole read,
// another draw, a lock of other rows).
TEST_F(GpuTextureTest, RowsLockedOverTheDrawnPictureKeepTheRowsAroundThem) {
    constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    quad(*device, 0, 32, 0xFF000000 | red);
    surf::LockInfo li;
    auto put = [&](int x, int y, uint32_t v) { std::memcpy(li.pixels + size_t(y) * li.pitch + size_t(x) * 4, &v, 4); };
    auto at = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, li.pixels + size_t(y) * li.pitch + size_t(x) * 4, 4);
        return v & 0xFFFFFF;
    };
    ASSERT_EQ(target->lockRows(li, surf::DDLOCK_WAIT, 8, 12), surf::DD_OK);
    EXPECT_EQ(at(20, 8), red);  // the band's rows come from the picture
    for (int y = 8; y < 12; ++y)
        for (int x = 0; x < 16; ++x) put(x, y, green);
    target->unlock();
    // Another band: the first one's rows go up before these come down.
    ASSERT_EQ(target->lockRows(li, surf::DDLOCK_WAIT | surf::DDLOCK_WRITEONLY, 24, 26), surf::DD_OK);
    put(3, 24, green);
    target->unlock();
    std::vector<uint32_t> px = rowsOf(*target);
    auto colour = [&](int x, int y) { return px[size_t(y) * 32 + x]; };
    EXPECT_EQ(colour(5, 9), green);
    EXPECT_EQ(colour(20, 9), red);  // the band's pixels it did not write
    EXPECT_EQ(colour(5, 4), red);
    EXPECT_EQ(colour(5, 20), red);
    EXPECT_EQ(colour(3, 24), green);
    EXPECT_EQ(colour(4, 24), red);  // a write-only band still holds the picture where it did not write
    EXPECT_EQ(colour(4, 25), red);

    // A draw over the lower half after a band of the upper: the band reaches the GPU first.
    quad(*device, 16, 32, 0xFF000000 | blue);
    ASSERT_EQ(target->lockRows(li, surf::DDLOCK_WAIT, 10, 11), surf::DD_OK);
    put(30, 10, blue);
    target->unlock();
    device->endScene();
    px = rowsOf(*target);
    EXPECT_EQ(colour(5, 9), green);
    EXPECT_EQ(colour(20, 9), red);
    EXPECT_EQ(colour(30, 10), blue);
    EXPECT_EQ(colour(29, 10), red);
    EXPECT_EQ(colour(5, 14), red);
    EXPECT_EQ(colour(3, 24), blue);
    EXPECT_EQ(colour(20, 31), blue);
    device->beginScene();
}

}  // namespace
