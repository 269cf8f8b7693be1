// The OpenGL device's second texture stage (Mesa's software rasteriser, no display): a grey
// base texture on stage 0 and a two-texel texture on stage 1, sampled through the second
// coordinate pair, combined by the stage's colour operation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "tests/support/OffscreenDevice.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;

namespace {

// Draws flat strips into a small offscreen picture, each with its own second-stage setting, and
// reads the grey that results. The fixture opens the device, begins a scene and binds the base
// texture to stage 0; a test then alternates stage1(), which sets the second stage, with quad(),
// which draws a strip under the settings in force. Reading comes last, because red() fetches the
// picture once and answers from that copy afterwards. The strips lie side by side, so one picture
// holds the results of a whole test.
constexpr int kSize = 64;
constexpr uint32_t kDualTl = d3d::D3DFVF_XYZRHW | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_SPECULAR | d3d::D3DFVF_TEX2;
// The members must stay in the order and size that kDualTl declares: position with rhw, diffuse,
// specular, then two coordinate pairs, 40 bytes in all. Positions are already in screen pixels, so
// no transform or camera takes part.
struct DualTl {
    float sx, sy, sz, rhw;
    uint32_t diffuse, specular;
    float u, v, u2, v2;
};

class TextureStageTest : public ::testing::Test, protected OffscreenDevice {
protected:
    void SetUp() override {
        // A fatal failure inside a helper only leaves that helper; the wrapper makes SetUp stop
        // too, before it touches a device that did not open.
        ASSERT_NO_FATAL_FAILURE(openOffscreenDevice(kSize));
        if (!hasGpu) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        view->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER);
        device->beginScene();
        base = texture({0x808080});
        // Left texel 0.75, right texel 0.25: the quad samples the right one through its
        // second pair and the left one through its first.
        noise = texture({0xC0C0C0, 0x404040});
        device->setTexture(0, base.get());
        // With the quad's white diffuse colour, modulating leaves the base texel as it is, so
        // stage 0 hands 0x80 to stage 1.
        device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREMAPBLEND, d3d::D3DTBLEND_MODULATE);
    }

    // Makes a texture one row high, with one texel for each value given.
    std::shared_ptr<d3d::Texture> texture(const std::vector<uint32_t>& texels) {
        surf::SurfaceDesc td;
        td.width = int(texels.size());
        td.height = 1;
        td.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
        td.format = surf::formatX888();
        td.formatGiven = true;
        std::shared_ptr<surf::Surface> s;
        EXPECT_EQ(dd->createSurface(td, s), surf::DD_OK);
        surf::LockInfo li;
        s->lock(li, surf::DDLOCK_WAIT);
        // One copy is enough because there is a single row, so the surface's pitch never comes
        // into it. Each texel is four bytes in the X888 format.
        std::memcpy(li.pixels, texels.data(), texels.size() * 4);
        s->unlock();
        std::shared_ptr<d3d::Texture> t;
        EXPECT_EQ(device->createTexture(s, t), surf::D3D_OK);
        t->load(*s);
        // Holds the source surface for as long as the fixture lives, beyond this function's own
        // reference.
        surfaces.push_back(s);
        return t;
    }

    // A quad over columns [x0, x1) of the whole height.
    void quad(float x0, float x1, float u2 = 0.75f) {
        // In the specular colour the alpha byte is the fog factor, and 255 there means no fog.
        const uint32_t white = 0xFFFFFFFF, noFog = 0xFF000000;
        // All four corners carry the same coordinates, so the strip is one flat colour. In a
        // two-texel texture 0.25 and 0.75 are the texel centres, where even linear filtering would
        // not mix in the neighbour.
        const DualTl q[4] = {{x0, 0, 0.5f, 1, white, noFog, 0.25f, 0.5f, u2, 0.5f},
                             {x1, 0, 0.5f, 1, white, noFog, 0.25f, 0.5f, u2, 0.5f},
                             {x1, kSize, 0.5f, 1, white, noFog, 0.25f, 0.5f, u2, 0.5f},
                             {x0, kSize, 0.5f, 1, white, noFog, 0.25f, 0.5f, u2, 0.5f}};
        ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, kDualTl, q, 4, 0), surf::D3D_OK);
    }

    void stage1(uint32_t op, uint32_t arg1 = d3d::D3DTA_TEXTURE, uint32_t arg2 = d3d::D3DTA_CURRENT) {
        device->setTexture(1, noise.get());
        device->setTextureStageState(1, d3d::D3DTSS_COLORARG1, arg1);
        device->setTextureStageState(1, d3d::D3DTSS_COLOROP, op);
        device->setTextureStageState(1, d3d::D3DTSS_COLORARG2, arg2);
    }

    // The red channel at a pixel of the finished picture.
    int red(int x, int y) {
        // The picture is read on the first call only, so a quad drawn after that would not show
        // up. Draw everything before asking for a pixel.
        if (!read) {
            pixels = readPicture(kSize);
            read = true;
        }
        const uint32_t p = pixels[size_t(y) * kSize + x];
        EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF) << "grey in, grey out";
        return int((p >> 16) & 0xFF);
    }

    std::shared_ptr<d3d::Texture> base, noise;
    std::vector<std::shared_ptr<surf::Surface>> surfaces;
    std::vector<uint32_t> pixels;
    bool read = false;
};

}  // namespace

// Add-signed is the sum less one half: 0.251 + 0.502 - 0.5 = 0.253, or 0x41, and 0.753 + 0.502 -
// 0.5 = 0.755, or 0xC1. Modulate is the product, 0.753 x 0.502 = 0.378, or 0x60. The two select
// cases swap their arguments, so each shows one input untouched.
TEST_F(TextureStageTest, ColourOperationsCombineTheSecondTexture) {
    struct Case {
        const char* name;
        uint32_t op, arg1, arg2;
        float u2;
        int expected;
    };
    // Base 0x80 (0.502); noise 0x40 (0.251) on the right texel, 0xC0 (0.753) on the left.
    const Case cases[] = {
        {"add-signed, right texel", d3d::D3DTOP_ADDSIGNED, d3d::D3DTA_TEXTURE, d3d::D3DTA_CURRENT, 0.75f, 0x41},
        {"add-signed, left texel", d3d::D3DTOP_ADDSIGNED, d3d::D3DTA_TEXTURE, d3d::D3DTA_CURRENT, 0.25f, 0xC1},
        {"modulate", d3d::D3DTOP_MODULATE, d3d::D3DTA_TEXTURE, d3d::D3DTA_CURRENT, 0.25f, 0x60},
        {"select texture", d3d::D3DTOP_SELECTARG1, d3d::D3DTA_TEXTURE, d3d::D3DTA_CURRENT, 0.25f, 0xC0},
        {"select current", d3d::D3DTOP_SELECTARG1, d3d::D3DTA_CURRENT, d3d::D3DTA_TEXTURE, 0.25f, 0x80},
        {"disable", d3d::D3DTOP_DISABLE, d3d::D3DTA_TEXTURE, d3d::D3DTA_CURRENT, 0.25f, 0x80},
    };
    // Strips are 64 / 8 = 8 pixels wide, so there is room for eight cases; more would run off the
    // picture.
    constexpr int kStrip = kSize / 8;
    for (size_t i = 0; i < std::size(cases); ++i) {
        stage1(cases[i].op, cases[i].arg1, cases[i].arg2);
        quad(float(i * kStrip), float((i + 1) * kStrip), cases[i].u2);
    }
    // Samples the middle of each strip, away from its edges: case 2 covers columns 16 to 23 and is
    // read at column 20. The tolerance of 2 allows for rounding in the blend.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(red(int(i * kStrip + kStrip / 2), kSize / 2), cases[i].expected, 2) << cases[i].name;
}

TEST_F(TextureStageTest, DisablingTheStageReturnsToTheFirstStagesPicture) {
    quad(0, 16);  // stage 0 alone, as the device starts
    stage1(d3d::D3DTOP_ADDSIGNED);
    quad(16, 32, 0.25f);
    // Both the texture and the operation are reset, and the same second coordinates are used as
    // before, so only the stage's state can account for the change.
    device->setTexture(1, nullptr);
    device->setTextureStageState(1, d3d::D3DTSS_COLOROP, d3d::D3DTOP_DISABLE);
    quad(32, 48, 0.25f);
    const int alone = red(8, 32);
    EXPECT_NEAR(alone, 0x80, 1);
    EXPECT_NEAR(red(24, 32), 0xC1, 2);
    // Compared exactly, with no tolerance: a disabled stage must give the very value that stage 0
    // gave before stage 1 was ever set.
    EXPECT_EQ(red(40, 32), alone);
}
