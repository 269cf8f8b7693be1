// Textures own their GL copy: releasing a texture gives its GPU memory back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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

}  // namespace
