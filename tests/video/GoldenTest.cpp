// Pictures of the OpenGL 3D device on Mesa's software rasteriser, compared with golden images.
// A failure writes the actual picture and a difference picture beside the test. Run with
// VEXA_UPDATE_GOLDENS=1 to write the goldens afresh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/gpu.h"
#include "platform/video/png.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "tests/support/OffscreenDevice.h"

namespace d3d = plat::d3d;
namespace surf = plat::surf;

namespace {

// Side of the square picture in pixels. It sizes the device, the goldens and the row stride when a
// test samples a pixel, and the screen-space coordinates in the tests are written for 128, so
// changing it means moving those too.
constexpr int kSize = 128;

// Row-major product a * b. Points are row vectors, so a acts first and b second. The result starts
// at zero because the inner loop accumulates into it.
d3d::Matrix multiply(const d3d::Matrix& a, const d3d::Matrix& b) {
    d3d::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) r[i * 4 + j] += a[i * 4 + k] * b[k * 4 + j];
    return r;
}

// The offset sits in the last row, elements 12 to 14, because a row vector (x, y, z, 1) picks that
// row up through its w of 1.
d3d::Matrix translation(float x, float y, float z) {
    d3d::Matrix m = d3d::identity();
    m[12] = x, m[13] = y, m[14] = z;
    return m;
}

// For row vectors a positive angle turns +z towards +x: (0, 0, 1) becomes (sin a, 0, cos a).
d3d::Matrix rotationY(float a) {
    d3d::Matrix m = d3d::identity();
    m[0] = std::cos(a), m[2] = -std::sin(a), m[8] = std::sin(a), m[10] = std::cos(a);
    return m;
}

// For row vectors a positive angle turns +y towards +z: (0, 1, 0) becomes (0, cos a, sin a).
d3d::Matrix rotationX(float a) {
    d3d::Matrix m = d3d::identity();
    m[5] = std::cos(a), m[6] = std::sin(a), m[9] = -std::sin(a), m[10] = std::cos(a);
    return m;
}

// Left-handed perspective for row vectors, depth 0 at the near plane and 1 at the far one.
d3d::Matrix perspective(float fovY, float zn, float zf) {
    // Eye z becomes w, so depth after the divide is q * (z - zn) / z. With zn 1 and zf 100, q is
    // about 1.0101: z 1 gives 0 and z 100 gives 1. The same h scales x and y, which suits a square
    // picture only. zn and zf must differ.
    const float h = 1.0f / std::tan(fovY / 2), q = zf / (zf - zn);
    return d3d::Matrix{h, 0, 0, 0, 0, h, 0, 0, 0, 0, q, 1, 0, 0, -q * zn, 0};
}

// Fixture for the picture tests: SetUp() leaves a cleared target and an open scene, the test body
// sets states and draws, and compare() reads the result and judges it against a stored PNG.
class GoldenTest : public ::testing::Test, protected OffscreenDevice {
protected:
    void SetUp() override {
        // A fatal failure inside the helper returns from the helper alone; this wrapper makes
        // SetUp() stop as well. After such a failure, or the skip below, the test body does not
        // run.
        ASSERT_NO_FATAL_FAILURE(openOffscreenDevice(kSize));
        if (!hasGpu) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
        // The background goes in before the clear, since clear() is passed no colour of its own.
        setBackground(0.1f, 0.1f, 0.3f);
        view->clear(nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER);
        device->beginScene();
    }

    // The background colour travels as a material: its diffuse colour is set, and the view is
    // given the material's handle.
    void setBackground(float r, float g, float b) {
        std::shared_ptr<d3d::Material> m;
        api->createMaterial(m);
        d3d::MaterialDesc md;
        md.diffuse = d3d::Colour{r, g, b, 1};
        m->setMaterial(md);
        uint32_t h;
        m->getHandle(*device, h);
        view->setBackground(h);
        // The view received just a number, so the fixture holds the material itself past the end
        // of this function.
        keep.push_back(m);
    }

    std::vector<uint32_t> picture() { return readPicture(kSize); }

    // Judges the current picture against the named golden. A missing or wrongly sized golden ends
    // the check at once; differing pixels are recorded without stopping, so the blank-picture
    // check still runs.
    void compare(const std::string& name) {
        const std::vector<uint32_t> actual = picture();
        const std::string golden = std::string(VEXA_TEST_DATA) + "/video/golden/" + name + ".png";
        // Being set is enough, whatever the value, even 0. In this mode nothing is compared and
        // the blank-picture check is skipped, so look at new goldens by eye.
        if (std::getenv("VEXA_UPDATE_GOLDENS")) {
            ASSERT_TRUE(plat::png::write(golden, kSize, kSize, actual));
            return;
        }
        int w = 0, h = 0;
        std::vector<uint32_t> want;
        ASSERT_TRUE(plat::png::read(golden, w, h, want)) << golden;
        // Both sizes must match before the loop, which indexes want by positions in actual.
        ASSERT_EQ(w, kSize);
        ASSERT_EQ(h, kSize);
        std::vector<uint32_t> diff(actual.size());
        size_t off = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            int worst = 0;
            // Shifts 0, 8 and 16 visit the three colour channels; the top byte is ignored. The
            // casts to int let the difference go negative before abs.
            for (int s = 0; s < 24; s += 8)
                worst = std::max(worst, std::abs(int((actual[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF)));
            if (worst > 4) ++off;
            // Pixels over the tolerance turn magenta. The rest show their error as green, at most
            // 4 * 40 = 160, which stays within the green byte.
            diff[i] = worst > 4 ? 0xFF00FF : ((worst * 40) << 8);
        }
        // Channels within 4 on at least 99.5 % of the pixels.
        if (off * 1000 > actual.size() * 5) {
            // The path is just the name, so both pictures land in the working directory of the
            // run.
            plat::png::write(name + ".actual.png", kSize, kSize, actual);
            plat::png::write(name + ".diff.png", kSize, kSize, diff);
            ADD_FAILURE() << name << ": " << off << " pixels differ; see " << name << ".actual.png";
        }
        // Catches a draw that left one flat colour, even where the golden itself is just as flat
        // and the comparison passes.
        uint32_t first = actual[0];
        bool uniform = true;
        for (uint32_t p : actual) uniform &= p == first;
        EXPECT_FALSE(uniform) << name << " drew nothing";
    }

    // Destroyed before the OffscreenDevice base, as derived members go first, so these references
    // are dropped before the base's own members.
    std::vector<std::shared_ptr<d3d::Material>> keep;
};

// Render and light states take a uint32_t, so a float is passed as its bit pattern: 3.0f goes as
// 0x40400000. A plain cast would pass the integer 3.
uint32_t bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

}  // namespace

TEST_F(GoldenTest, LitCube) {
    std::shared_ptr<d3d::Light> light;
    api->createLight(light);
    d3d::LightDesc ld;
    ld.colour = d3d::Colour{1, 1, 1, 0};
    ld.direction = d3d::Vec3f{0.5f, -0.7f, 0.6f};
    light->setLight(ld);
    view->addLight(light);
    std::shared_ptr<d3d::Material> m;
    api->createMaterial(m);
    d3d::MaterialDesc md;
    md.diffuse = d3d::Colour{0.9f, 0.4f, 0.2f, 1};
    md.ambient = d3d::Colour{0.9f, 0.4f, 0.2f, 1};
    m->setMaterial(md);
    uint32_t h;
    m->getHandle(*device, h);
    device->setLightState(d3d::D3DLIGHTSTATE_MATERIAL, h);
    device->setLightState(d3d::D3DLIGHTSTATE_AMBIENT, 0xFF303030);
    device->setRenderState(d3d::D3DRENDERSTATE_CULLMODE, d3d::D3DCULL_NONE);
    // Row vectors again: the cube turns about y first, then tilts about x.
    device->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, multiply(rotationY(0.6f), rotationX(0.4f)));
    // Moves the cube 4 units in front of the eye. Its corners lie about 1.73 from its centre, so
    // whatever the rotation, depths stay between roughly 2.27 and 5.73, clear of the near plane at
    // 1.
    device->setTransform(d3d::D3DTRANSFORMSTATE_VIEW, translation(0, 0, 4));
    device->setTransform(d3d::D3DTRANSFORMSTATE_PROJECTION, perspective(0.9f, 1.0f, 100.0f));
    std::vector<d3d::Vertex> v;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // f serves twice: as the face's normal and, for a cube of half-width 1, as the face's centre.
    for (const auto& f : n) {
        // Two axes across the face.
        const float a[3] = {f[1] != 0 || f[2] != 0 ? 1.0f : 0.0f, f[0] != 0 ? 1.0f : 0.0f, 0};
        // Cross product f x a, which gives the six faces one consistent winding. For f (1, 0, 0),
        // a is (0, 1, 0) and b is (0, 0, 1).
        float b[3] = {f[1] * a[2] - f[2] * a[1], f[2] * a[0] - f[0] * a[2], f[0] * a[1] - f[1] * a[0]};
        // s and t of -1 or 1 step from the face centre to a corner. The four corners share the
        // normal f, so the light falls evenly across a face.
        auto corner = [&](float s, float t) {
            return d3d::Vertex{f[0] + s * a[0] + t * b[0], f[1] + s * a[1] + t * b[1], f[2] + s * a[2] + t * b[2],
                               f[0], f[1], f[2], 0, 0};
        };
        const d3d::Vertex c0 = corner(-1, -1), c1 = corner(1, -1), c2 = corner(1, 1), c3 = corner(-1, 1);
        // Two triangles along the diagonal c0 to c2; six faces make 36 vertices.
        v.insert(v.end(), {c0, c1, c2, c0, c2, c3});
    }
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_VERTEX, v.data(), uint32_t(v.size()), 0),
              surf::D3D_OK);
    compare("lit_cube");
}

TEST_F(GoldenTest, LinearFogFromEyeDepth) {
    device->setRenderState(d3d::D3DRENDERSTATE_CULLMODE, d3d::D3DCULL_NONE);
    device->setRenderState(d3d::D3DRENDERSTATE_FOGENABLE, 1);
    device->setRenderState(d3d::D3DRENDERSTATE_FOGCOLOR, 0xE0C0A0);
    // The factor is (20 - z) / (20 - 3): no fog up to z 3, half at 11.5, fog colour alone from 20
    // on. The vertices carry a specular alpha of 0xFF, so the fog seen here comes from depth.
    device->setLightState(d3d::D3DLIGHTSTATE_FOGMODE, d3d::D3DFOG_LINEAR);
    device->setLightState(d3d::D3DLIGHTSTATE_FOGSTART, bits(3.0f));
    device->setLightState(d3d::D3DLIGHTSTATE_FOGEND, bits(20.0f));
    // Lowers the world by 0.5, putting the ground 1.5 below the eye, and leaves z as the eye
    // depth.
    device->setTransform(d3d::D3DTRANSFORMSTATE_VIEW, translation(0, -0.5f, 0));
    device->setTransform(d3d::D3DTRANSFORMSTATE_PROJECTION, perspective(1.0f, 1.0f, 100.0f));
    // A green ground strip running away from the eye.
    std::vector<d3d::LVertex> v;
    // Ten bands of depth 3 from z 2 to 32, alternating two greens. Those from i 6, at z 20, lie
    // wholly in full fog.
    for (int i = 0; i < 10; ++i) {
        const float z0 = 2.0f + 3.0f * float(i), z1 = z0 + 3.0f;
        const uint32_t c = (i % 2) ? 0xFF20A020 : 0xFF108010;
        const d3d::LVertex a{-8, -1, z0, 0, c, 0xFF000000, 0, 0}, b{8, -1, z0, 0, c, 0xFF000000, 0, 0},
            cc{8, -1, z1, 0, c, 0xFF000000, 0, 0}, d{-8, -1, z1, 0, c, 0xFF000000, 0, 0};
        v.insert(v.end(), {a, b, cc, a, cc, d});
    }
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, v.data(), uint32_t(v.size()), 0),
              surf::D3D_OK);
    compare("fog");
}

TEST_F(GoldenTest, KeyedTexturedQuad) {
    surf::SurfaceDesc td;
    td.width = td.height = 16;
    td.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
    td.format = surf::format565();
    td.formatGiven = true;
    std::shared_ptr<surf::Surface> tex;
    ASSERT_EQ(dd->createSurface(td, tex), surf::DD_OK);
    surf::LockInfo li;
    tex->lock(li, surf::DDLOCK_WAIT);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            uint16_t c = ((x / 4 + y / 4) % 2) ? 0xFFE0 : 0xF800;  // yellow and red squares
            if (x >= 5 && x < 11 && y >= 5 && y < 11) c = 0xF81F;  // a magenta hole
            // Rows are stepped by the surface's pitch, in bytes, which need not equal 16 * 2. The
            // 2 is the size of a 565 pixel.
            std::memcpy(li.pixels + y * li.pitch + x * 2, &c, 2);
        }
    tex->unlock();
    // Low and high ends of the key are the same, so magenta alone is keyed. It is set before the
    // texture is created and loaded from this surface.
    tex->setColorKey(0xF81F, 0xF81F);
    std::shared_ptr<d3d::Texture> t;
    device->createTexture(tex, t);
    t->load(*tex);
    device->setTexture(0, t.get());
    device->setRenderState(d3d::D3DRENDERSTATE_COLORKEYENABLE, 1);
    device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREMAPBLEND, d3d::D3DTBLEND_MODULATEALPHA);
    device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, d3d::D3DTADDRESS_CLAMP);
    // White leaves the texel colour unchanged when modulated, and a specular alpha of 0xFF means
    // no fog.
    const uint32_t white = 0xFFFFFFFF, noFog = 0xFF000000;
    // Each texel covers 6 x 6 pixels, so the hole, texels 5 to 10, spans 46 to 82 on both axes.
    // The corners run clockwise on the screen, which matters because this test leaves the cull
    // mode as it was.
    const d3d::TLVertex q[4] = {{16, 16, 0.5f, 1, white, noFog, 0, 0},
                                {112, 16, 0.5f, 1, white, noFog, 1, 0},
                                {112, 112, 0.5f, 1, white, noFog, 1, 1},
                                {16, 112, 0.5f, 1, white, noFog, 0, 1}};
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
    compare("keyed_quad");
}

TEST_F(GoldenTest, PreTransformedFanFogsBySpecularAlpha) {
    device->setRenderState(d3d::D3DRENDERSTATE_FOGENABLE, 1);
    device->setRenderState(d3d::D3DRENDERSTATE_FOGCOLOR, 0xFFFFFF);
    device->setRenderState(d3d::D3DRENDERSTATE_SHADEMODE, d3d::D3DSHADE_GOURAUD);
    // Clockwise on the screen; the fog factor falls from the centre to the rim.
    std::vector<d3d::TLVertex> v{{64, 64, 0.5f, 1, 0xFF2040FF, 0xFF000000, 0, 0}};
    // Thirteen rim points for twelve triangles: the last repeats the first angle to close the fan,
    // and as 12 is even it also repeats its fog value, so no seam shows.
    for (int i = 0; i <= 12; ++i) {
        const float a = float(i) * 6.2831853f / 12.0f;
        // The fog factor is the alpha byte of the specular colour: 0xFF at the centre is clear,
        // 0x80 about half fogged, 0x20 about seven eighths fogged.
        const uint32_t fog = uint32_t(i % 2 ? 0x20 : 0x80) << 24;
        v.push_back({64 + 56 * std::cos(a), 64 + 56 * std::sin(a), 0.5f, 1, 0xFF2040FF, fog, 0, 0});
    }
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0),
              surf::D3D_OK);
    compare("tl_fan_fog");
}

TEST_F(GoldenTest, OnlyTheClockwiseTriangleOfAPairShows) {
    const uint32_t c = 0xFFFFFFFF, s = 0xFF000000;
    // Left: clockwise on the screen (rows run downwards); right: counter-clockwise.
    const d3d::TLVertex cw[3] = {{10, 20, 0.5f, 1, c, s, 0, 0}, {60, 20, 0.5f, 1, c, s, 0, 0}, {10, 100, 0.5f, 1, c, s, 0, 0}};
    const d3d::TLVertex ccw[3] = {{70, 20, 0.5f, 1, c, s, 0, 0}, {70, 100, 0.5f, 1, c, s, 0, 0}, {120, 20, 0.5f, 1, c, s, 0, 0}};
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, cw, 3, 0), surf::D3D_OK);
    ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_TLVERTEX, ccw, 3, 0), surf::D3D_OK);
    // The cull mode is not set here, so this checks the one the device starts with.
    const std::vector<uint32_t> px = picture();
    // On row 30 the left triangle spans x 10 to about 54 and the right one 70 to about 114, so x
    // 20 and 80 are well inside.
    EXPECT_EQ(px[size_t(30) * kSize + 20], 0xFFFFFFu);  // inside the clockwise one
    EXPECT_NE(px[size_t(30) * kSize + 80], 0xFFFFFFu);  // inside the counter-clockwise one
    // compare() reads the picture a second time, so a scene is opened again first, as SetUp() does
    // for the first reading.
    device->beginScene();
    compare("triangle_pair");
}

// Draws of one state go out together, and the program leaves out the specular colour and the
// fog where no vertex needs them: a draw that needs them after one that does not still gets them.
TEST_F(GoldenTest, JoinedDrawsKeepTheSpecularAndFogOfEach) {
    device->setRenderState(d3d::D3DRENDERSTATE_CULLMODE, d3d::D3DCULL_NONE);
    device->setRenderState(d3d::D3DRENDERSTATE_SPECULARENABLE, 1);
    device->setRenderState(d3d::D3DRENDERSTATE_FOGENABLE, 1);
    device->setRenderState(d3d::D3DRENDERSTATE_FOGCOLOR, 0xFFFFFF);
    // Left to right: plain, specular red added, fogged to white; each a screen-space quad.
    const uint32_t blue = 0xFF0000C0;
    // No state changes between the three draws; they differ in position and specular alone. Alpha
    // 0xFF keeps the colour clear of fog, alpha 0 replaces it with the fog colour.
    const struct {
        float x;
        uint32_t specular;
    } quads[3] = {{8, 0xFF000000}, {48, 0xFFC00000}, {88, 0x00000000}};
    for (const auto& q : quads) {
        const d3d::TLVertex v[4] = {{q.x, 40, 0.5f, 1, blue, q.specular, 0, 0},
                                    {q.x + 32, 40, 0.5f, 1, blue, q.specular, 0, 0},
                                    {q.x + 32, 88, 0.5f, 1, blue, q.specular, 0, 0},
                                    {q.x, 88, 0.5f, 1, blue, q.specular, 0, 0}};
        ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, v, 4, 0), surf::D3D_OK);
    }
    const std::vector<uint32_t> p = picture();
    // Samples row 64, halfway down the quads; x 24, 64 and 104 are their middles. A quad's corners
    // share their colours, so exact values can be expected: 0x0000C0 plus 0xC00000 gives 0xC000C0.
    auto at = [&](int x) { return p[size_t(64) * kSize + size_t(x)]; };  // 0x00RRGGBB
    EXPECT_EQ(at(24), 0x0000C0u) << std::hex << at(24);
    EXPECT_EQ(at(64), 0xC000C0u) << std::hex << at(64);
    EXPECT_EQ(at(104), 0xFFFFFFu) << std::hex << at(104);
}

// The first stage's addressing is one state under two names: set through either, the draw
// clamps. Across u 0..2 a clamped red|green texture shows green over the right half; wrapped,
// red comes back at u 1..1.5.
TEST_F(GoldenTest, TheFirstStageClampsWhicheverNameSetIt) {
    surf::SurfaceDesc td;
    td.width = td.height = 16;
    td.caps = surf::DDSCAPS_TEXTURE | surf::DDSCAPS_SYSTEMMEMORY;
    td.format = surf::format565();
    td.formatGiven = true;
    std::shared_ptr<surf::Surface> tex;
    ASSERT_EQ(dd->createSurface(td, tex), surf::DD_OK);
    surf::LockInfo li;
    tex->lock(li, surf::DDLOCK_WAIT);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint16_t c = x < 8 ? 0xF800 : 0x07E0;
            std::memcpy(li.pixels + y * li.pitch + x * 2, &c, 2);
        }
    tex->unlock();
    std::shared_ptr<d3d::Texture> t;
    device->createTexture(tex, t);
    t->load(*tex);
    device->setTexture(0, t.get());
    device->setRenderState(d3d::D3DRENDERSTATE_CULLMODE, d3d::D3DCULL_NONE);
    device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREMAPBLEND, d3d::D3DTBLEND_MODULATE);
    const uint32_t white = 0xFFFFFFFF, noFog = 0xFF000000;
    const struct {
        const char* name;
        bool byStage;
        uint32_t address;
        float y;
    } cases[] = {{"stage clamp", true, d3d::D3DTADDRESS_CLAMP, 8},
                 {"render state clamp", false, d3d::D3DTADDRESS_CLAMP, 48},
                 {"stage wrap", true, d3d::D3DTADDRESS_WRAP, 88}};
    for (const auto& c : cases) {
        // The other name first says the opposite, so only the second setting decides.
        const uint32_t other = c.address == d3d::D3DTADDRESS_CLAMP ? d3d::D3DTADDRESS_WRAP : d3d::D3DTADDRESS_CLAMP;
        if (c.byStage) {
            device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, other);
            device->setTextureStageState(0, d3d::D3DTSS_ADDRESS, c.address);
        } else {
            device->setTextureStageState(0, d3d::D3DTSS_ADDRESS, other);
            device->setRenderState(d3d::D3DRENDERSTATE_TEXTUREADDRESS, c.address);
        }
        const d3d::TLVertex q[4] = {{8, c.y, 0.5f, 1, white, noFog, 0, 0},
                                    {120, c.y, 0.5f, 1, white, noFog, 2, 0},
                                    {120, c.y + 32, 0.5f, 1, white, noFog, 2, 1},
                                    {8, c.y + 32, 0.5f, 1, white, noFog, 0, 1}};
        ASSERT_EQ(device->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, q, 4, 0), surf::D3D_OK);
    }
    // Read once, after the three draws, so each band must have kept the addressing in force when
    // it was drawn.
    const std::vector<uint32_t> p = picture();
    for (const auto& c : cases) {
        // The cases share the same expectation lines, so the trace tells which one failed.
        SCOPED_TRACE(c.name);
        // x 78 is u 1.25: past the texture's right edge.
        const uint32_t at = p[size_t(c.y + 16) * kSize + 78];  // 0x00RRGGBB
        // u 1.25 clamps to the last column, green, or wraps to 0.25, red. The bounds 200 and 60
        // leave room for small rounding differences while still telling the two apart.
        const bool green = ((at >> 8) & 0xFF) > 200 && ((at >> 16) & 0xFF) < 60;
        const bool red = ((at >> 16) & 0xFF) > 200 && ((at >> 8) & 0xFF) < 60;
        if (c.address == d3d::D3DTADDRESS_CLAMP) EXPECT_TRUE(green) << std::hex << at;
        else EXPECT_TRUE(red) << std::hex << at;
    }
}
