// The cloud ceiling, the veil inside the cloud layer and the precipitation near the camera.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"
#include "platform/fs.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/AtmosphereClouds";
constexpr int kLineDomeAbove = 322, kLineDomeBelow = 333, kLineVeil = 436;
constexpr double kPi = 3.14159265358979323846;
// World units to texture coordinates: one repeat of the cloud texture spans 50,000 units. The dome
// and the veil must share this scale, or the veil would thicken under the wrong part of the
// ceiling.
constexpr float kTexScale = 0.00002f;

struct Precipitation {
    float fall;
    int slot;
    float wind;
    float size;
};
// drawParticles picks its row by kind: 1 for snow, 2 for hail. The fall is a distance per call,
// not per second.
const Precipitation kKinds[3] = {{0.8f, 26, 4.0f, 0.05f}, {0.05f, 25, 2.5f, 0.08f}, {0.25f, 24, 1.0f, 0.05f}};

// Each channel is masked, not saturated: 256 would wrap to 0, so callers clamp first where a value
// can leave 0..255.
uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// Halves round away from zero. Callers subtract 0.5 beforehand, which turns this into a truncation
// for positive values: 3.7 becomes 3.2 and gives 3.
int nearest(double v) { return int(std::lround(v)); }

// Negative values wrap upwards, so -0.25 gives 0.75. For a tiny negative v the subtraction can
// round to exactly 1.0; the test keeps the result below 1.
double frac(double v) {
    const double f = v - std::floor(v);
    return f >= 1.0 ? 0.0 : f;
}

// The camera's world position (east, north) and its height.
void cameraWorld(const CLDeviceCamera* camera, float& wx, float& wz, float& height) {
    float x = 0, y = 0;
    height = 0;
    if (camera) camera->getPosition(x, y, height);
    wx = 0, wz = 0;
    // The horizontal position comes from the layer's offset, because the drawing frame keeps the
    // camera at its horizontal origin; x and y from the camera are dropped. Without a current
    // layer the position is 0, 0.
    if (const CLObjectsLayer* l = CLObjectsLayer::current()) wx = -l->worldOffset[0], wz = -l->worldOffset[1];
}

}  // namespace

void CLAtmosphere::initClouds() {
    // Depth and the other constant vertex fields are set once here; drawVeil later changes just
    // the corners and the colour.
    for (d3d::TLVertex& v : _veil) v = {0, 0, 0.01f, 1.0f / 30.0f, 0, 0xFF000000u, 0, 0};
    // Ring vertices alternate inner and outer edge. The strip runs 0, 1, 2 ... 63 and then repeats
    // 0, 1 to close the circle; the other list swaps each pair (1, 0, 3, 2 ... 1, 0), which
    // reverses the winding.
    for (int i = 0; i < 64; ++i) _indicesBelow[i] = uint16_t(i);
    _indicesBelow[64] = 0, _indicesBelow[65] = 1;
    for (int i = 0; i < 64; i += 2) _indicesAbove[i] = uint16_t(i + 1), _indicesAbove[i + 1] = uint16_t(i);
    _indicesAbove[64] = 1, _indicesAbove[65] = 0;
    // Far outside the box around the camera, so the first drawParticles call scatters them at
    // random.
    for (auto& p : _particles) p[0] = p[1] = p[2] = -9999.0f;
    for (d3d::LVertex& v : _rain) v = {0, 0, 0, 0, 0, 0xFF000000u, 0, 0};
}

// --- Textures ---------------------------------------------------------------------------------

bool CLAtmosphere::loadCloudTextures(const char* folder, const char* fileName, int id) {
    std::fill(std::begin(_variants), std::end(_variants), 0);
    _cloudFolder = folder ? folder : "";
    const std::string name = fileName ? fileName : "";
    const size_t dot = name.rfind('.');
    _cloudBase = dot == std::string::npos ? name : name.substr(0, dot);
    _cloudExtension = dot == std::string::npos ? "pal" : name.substr(dot + 1);
    _cloudId = id;
    const std::string dir = _sprites ? _sprites->objectsDirectory() : std::string();
    for (int i = 1; i <= 5; ++i) {
        int n = 0;
        char pattern[512];
        // Names compare without regard to case, so "Cloud" finds "cloud1_1.pal".
        for (;;) {
            // With base "cloud" and i = 2 the search asks for cloud2_1.*, then cloud2_2.*, and so
            // on. Counting ends at the first gap or at 64, so the files of a coverage must be
            // numbered without holes from 1.
            std::snprintf(pattern, sizeof pattern, "%s%s\\%s%d_%d.*", dir.c_str(), _cloudFolder.c_str(),
                          _cloudBase.c_str(), i, n + 1);
            if (plat::fs::findFiles(pattern).empty() || n >= 64) break;
            ++n;
        }
        _variants[i - 1] = n;
    }
    return true;
}

bool CLAtmosphere::selectCloudTexture(int index) {
    // Coverage 0 keeps the loaded texture; the drawing methods test the coverage option
    // themselves.
    if (index == 0 || index == _coverage) return true;
    if (_cloud && _sprites) _sprites->removeAnimation(_cloud);
    _cloud = nullptr;
    if (index < 1 || index > 5 || !_sprites) return false;
    const int n = _variants[index - 1];
    if (n == 0) return false;
    const int v = n == 1 ? 1 : 1 + plat::crt::rand() % (n - 1);
    char file[64];
    std::snprintf(file, sizeof file, "\\cloud%d_%d.%s", index, v, index == 5 ? "bmp" : "pal");
    _cloud = _sprites->loadAnimation(_cloudFolder.c_str(), file, _cloudId, 1.0f, 0);
    if (!_cloud) return false;
    _coverage = index;
    TextureCacheEntry* frame = _cloud->frameCount > 0 ? _cloud->frames[0] : nullptr;
    plat::surf::Surface* surface = frame ? frame->surface() : nullptr;
    plat::surf::LockInfo li;
    // The dome can already use the texture, so a surface that cannot be read still counts as
    // success; the density map then stays as it was.
    if (!surface || surface->lock(li, plat::surf::DDLOCK_WAIT | plat::surf::DDLOCK_READONLY) != plat::surf::DD_OK)
        return true;
    const plat::surf::PixelFormat& f = surface->desc().format;
    const int w = surface->width(), h = surface->height(), bytes = std::clamp(f.bits / 8, 1, 4);
    _density.assign(size_t(w) * size_t(h), 0);
    _densityW = w, _densityH = h;
    // The alpha bits scaled into the top of a byte: a 4-bit alpha gives 0..240.
    int shift = 0, bits = 0;
    // The first loop counts the zero bits below the alpha mask, the second the width of the mask.
    // A mask of 0xF000 gives shift 12 and 4 bits, so an alpha of 0xA is stored as 160. A zero mask
    // leaves both at 0.
    for (uint32_t m = f.aMask; m && !(m & 1); m >>= 1) ++shift;
    for (uint32_t m = f.aMask >> shift; m & 1; m >>= 1) ++bits;
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y) {
            // Stored column by column, x times the height plus y; densityAt must index the same
            // way.
            uint8_t& out = _density[size_t(x) * size_t(h) + size_t(y)];
            // Coverage 5 counts as solid cloud everywhere, whatever its pixels hold; for the
            // others a format without alpha counts as clear sky.
            if (index == 5 || !bits) {
                out = index == 5 ? 255 : 0;
                continue;
            }
            uint32_t texel = 0;
            // Rows are found through the pitch, which may be larger than the width in bytes.
            // Copying just the texel's own bytes avoids a read past the last pixel.
            std::memcpy(&texel, li.pixels + size_t(y) * size_t(li.pitch) + size_t(x) * size_t(bytes), size_t(bytes));
            const uint32_t a = (texel & f.aMask) >> shift;
            out = uint8_t(bits >= 8 ? a >> (bits - 8) : a << (8 - bits));
        }
    surface->unlock();
    return true;
}

// Coordinates wrap as the tiled texture does: with a width of 256, u = 1.25 reads column 64 and u
// = -0.25 column 192. Without a density map the answer is 0, no cloud.
int CLAtmosphere::densityAt(double u, double v) const {
    if (_density.empty() || _densityW <= 0 || _densityH <= 0) return 0;
    const int column = std::clamp(int(frac(u) * _densityW), 0, _densityW - 1);
    const int row = std::clamp(int(frac(v) * _densityH), 0, _densityH - 1);
    return _density[size_t(column) * size_t(_densityH) + size_t(row)];
}

// --- The ceiling ------------------------------------------------------------------------------

bool CLAtmosphere::drawCloudDome(bool above) {
    const RenderOptions& o = theRenderOptions;
    d3d::Device* dev = device();
    // Nothing to draw counts as success; false is kept for a failed draw call.
    if (!_cloud || o.cloudCoverage == 0 || !dev) return true;
    if (_camera) _camera->setIdentityWorld();
    setZStates(o.zBuffer != 0, false);
    CLTextureCache::setCurrentTexture(_cloud->frameCount > 0 ? _cloud->frames[0] : nullptr);
    float wx, wz, cy;
    cameraWorld(_camera, wx, wz, cy);
    // The dome is an arc turned about the vertical axis through the camera. Its chord runs from
    // (0, Y) overhead to (X, 0) at the rim. The centre (hc, uc) lies at distance X from the
    // chord's midpoint, at right angles to it, so G is the radius through both ends and span the
    // angle between them.
    const double X = 0.87 * double(farPlane), Y = o.cloudsHeight;
    const double theta = std::atan2(Y, X);
    const double hc = X / 2 - X * std::sin(theta), uc = Y / 2 - X * std::cos(theta);
    const double chord = std::sqrt(X * X + Y * Y);
    const double G = std::sqrt(X * X + chord * chord / 4);
    const double span = 2 * std::atan2(chord / 2, X);
    const double a0 = std::acos(std::clamp(hc / X, -1.0, 1.0));
    auto radius = [&](double a) { return hc - G * std::cos(a); };
    auto height = [&](double a) { return uc + G * std::sin(a); };
    const uint32_t cc = _cloudColour;
    const uint32_t base = argb(0xFF, int((cc >> 16 & 0xFF) * 0.85), int((cc >> 8 & 0xFF) * 0.85), int((cc & 0xFF) * 0.85));
    const double N = std::fabs(Y - cy);
    const uint16_t* indices = above ? _indicesAbove : _indicesBelow;
    for (int i = 1; i <= 16; ++i) {
        // Sixteen rings, each a fifteenth of the span wide, so the last one reaches one step past
        // the span.
        const double ai = a0 + (i - 1) * span / 15, ao = a0 + i * span / 15;
        double L = radius(ai), M = height(ai);
        // When the ceiling is low against X the arc rises above Y before it falls; the limit
        // flattens that part at the cloud height.
        const double H = radius(ao), I = std::min(height(ao), Y);
        uint32_t inner = base;
        // The innermost ring is pulled to a point straight above the camera. Within 70 units of
        // the ceiling that point fades, so passing through shows no hard surface: 70 * 3.642857 is
        // 255, and a distance of 35 gives alpha 127.
        if (i == 1) {
            L = 0, M = Y;
            if (N < 70) inner = (base & 0x00FFFFFFu) | uint32_t(std::clamp(nearest(N * 3.642857 - 0.5), 0, 255)) << 24;
        }
        M = std::min(M, Y);
        for (int j = 0; j < 32; ++j) {
            // Adding the camera's world position ties the texture to the ground while the dome
            // travels with the camera. The outer edge of ring i and the inner edge of ring i + 1
            // both use the factor (i + 1) / 4; if they differed, the texture would jump at the
            // seam.
            const float s = float(_circle[j][0]), c = float(_circle[j][1]);
            d3d::LVertex& in = _ring[2 * j];
            d3d::LVertex& out = _ring[2 * j + 1];
            in = {float(L) * c, float(M), float(L) * s, 0, inner, 0xFF000000u,
                  (float(L) * c * float(i) / 4 + _drift[0] + wx) * kTexScale,
                  (float(L) * s * float(i) / 4 + _drift[1] + wz) * kTexScale};
            out = {float(H) * c, float(I), float(H) * s, 0, base, 0xFF000000u,
                   (float(H) * c * float(i + 1) / 4 + _drift[0] + wx) * kTexScale,
                   (float(H) * s * float(i + 1) / 4 + _drift[1] + wz) * kTexScale};
        }
        // 66 strip indices over 64 vertices make 64 triangles.
        const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_LVERTEX, _ring, 64, indices, 66, 0);
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, above ? kLineDomeAbove : kLineDomeBelow);
            return false;
        }
        primitiveCount += 64;
    }
    return true;
}

// --- Inside the layer, and the weather near the camera -----------------------------------------

bool CLAtmosphere::drawAfterTerrain(bool above) {
    drawVeil();
    // Seen from above the layer there is no precipitation. Rain, hail and snow share _particles,
    // so with several active each starts from the positions the one before left behind.
    if (!above) {
        const RenderOptions& o = theRenderOptions;
        if (o.rainLevel != 0) drawRain(o.rainLevel);
        if (o.hailLevel != 0) drawParticles(2, o.hailLevel);
        if (o.snowLevel != 0) drawParticles(1, o.snowLevel);
    }
    return true;
}

// Fades a full-screen sheet of cloud colour in and out as the camera nears the layer. The alpha
// moves by at most one step per call, so the speed of the fade follows the frame rate.
bool CLAtmosphere::drawVeil() {
    const RenderOptions& o = theRenderOptions;
    if (!_cloud || o.cloudCoverage == 0) return true;
    float wx, wz, cy;
    cameraWorld(_camera, wx, wz, cy);
    const double d = std::fabs(double(o.cloudsHeight) - cy);
    if (d >= 1500) {
        _veilSpare = 0;
        if (_veilAlpha > 0) --_veilAlpha;
    } else {
        // This is the texel at the dome's centre, straight above or below the camera, so the veil
        // is thick only where the ceiling is.
        const int l = densityAt((double(wx) + _drift[0]) * kTexScale, (double(wz) + _drift[1]) * kTexScale);
        // With density 200 and d = 750 the target is 120: a higher alpha sinks to it, and a lower
        // one climbs until it passes it, then hovers at 120 and 121. At d = 0 the target is 220,
        // but the climb ends at the density, 200.
        const double target = l * (1.1 - d / 1500);
        if (_veilAlpha > target) --_veilAlpha;
        else if (_veilAlpha < l) ++_veilAlpha;
    }
    _veilAlpha = std::clamp(_veilAlpha, 0, 255);
    d3d::Device* dev = device();
    if (_veilAlpha == 0 || !dev) return true;
    const uint32_t cc = o.cloudColour;
    const uint32_t colour = o.monochrome ? argb(_veilAlpha, 0, 0xFA, 0) : (cc & 0x00FFFFFFu) | uint32_t(_veilAlpha) << 24;
    const float l = 0, t = 0, r = float(surfaceWidth), b = float(surfaceHeight);
    const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int i = 0; i < 4; ++i) _veil[i].sx = corners[i][0], _veil[i].sy = corners[i][1], _veil[i].diffuse = colour;
    setZStates(false, false);
    CLTextureCache::setCurrentTexture(nullptr);
    const int32_t res = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _veil, 4, 0);
    if (res != plat::surf::D3D_OK) {
        logDirect3DError(res, kSource, kLineVeil);
        return false;
    }
    return true;
}

void CLAtmosphere::drawRain(double level) {
    const RenderOptions& o = theRenderOptions;
    d3d::Device* dev = device();
    if (!dev) return;
    float wx, wz, cy;
    cameraWorld(_camera, wx, wz, cy);
    // The renderer's frame: the camera at the horizontal origin.
    const float top[3] = {25.0f, cy + 25.0f, 25.0f};
    // A batch is 25 drops: level 0.5 gives 60 batches, 1500 drops. From level 1 on it stays at 120
    // batches, so _particles must hold 3000 entries.
    const int batches = std::clamp(int(level * 120.0), 0, 120);
    setZStates(o.zBuffer != 0, false);
    CLTextureCache::setCurrentTexture(nullptr);
    if (_camera) _camera->setIdentityWorld();
    const float dt = frameSeconds;
    // With a frame time of 0 the streaks and drops keep their last values, so the rain stands
    // still, and the division by dt is avoided.
    if (dt > 0) {
        const CLObjectsLayer* layer = CLObjectsLayer::current();
        const float* disp = layer ? layer->cameraDisplacement : nullptr;
        for (int k = 0; k < 3; ++k) _velocity[k] = disp ? disp[k] / dt : 0.0f;
        // The streak follows the wind relative to the moving camera; flying faster makes longer
        // streaks.
        _streak[0] = (4.0f * _wind[0] - _velocity[0]) * 0.0015f;
        _streak[1] = (4.0f * _wind[1] - _velocity[1]) * 0.0015f;
        _streak[2] = _velocity[2] * 0.0015f;
    }
    const float m = std::max({std::fabs(_streak[0]), std::fabs(_streak[1]), std::fabs(_streak[2])});
    // Long streaks are fainter: a zero streak gives alpha 130, a largest component of 2.2 about
    // 50, and 4.4 gives 0.
    const int alpha = std::clamp(50 + nearest((1.0f - m * 0.45454544f) * 80.0f - 0.5), 0, 150);
    uint32_t head, tail;
    if (o.monochrome) head = argb(alpha, 0, 0xB4, 0), tail = argb(alpha, 0, 0x64, 0);
    else if (o.night) head = argb(alpha, 0x5A, 0x5A, 0x64), tail = argb(alpha, 0x32, 0x32, 0x46);
    else head = argb(alpha, 0xB4, 0xB4, 0xD7), tail = argb(alpha, 0x64, 0x64, 0x87);
    for (int b = 0; b < batches; ++b) {
        for (int k = 0; k < 25; ++k) {
            float* p = _particles[25 * b + k];
            if (dt > 0) {
                // Drops do not fall from frame to frame. Each is thrown anew into a 50-unit cube
                // centred on the camera, and only the streak suggests motion.
                p[0] = top[0] - float(plat::crt::rand()) * 50.0f / 32767.0f;
                p[1] = top[1] - float(plat::crt::rand()) * 50.0f / 32767.0f;
                p[2] = top[2] - float(plat::crt::rand()) * 50.0f / 32767.0f;
            }
            d3d::LVertex& a = _rain[2 * k];
            d3d::LVertex& e = _rain[2 * k + 1];
            a.x = p[0], a.y = p[1], a.z = p[2], a.diffuse = head;
            // The extra 0.2 keeps a drop visible as a short upright line when the camera is still.
            // Climbing at 200 units a second adds 0.3.
            e.x = p[0] - _streak[0] / 2, e.y = p[1] + _streak[2] + 0.2f, e.z = p[2] - _streak[1] / 2, e.diffuse = tail;
        }
        dev->drawPrimitive(d3d::D3DPT_LINELIST, d3d::D3DFVF_LVERTEX, _rain, 50, 0);
    }
}

// Unlike rain, these particles keep their positions between calls and drift through a 50-unit box
// that travels with the camera.
void CLAtmosphere::drawParticles(int kind, double level) {
    const RenderOptions& o = theRenderOptions;
    const Precipitation& K = kKinds[kind];
    if (!device() || !_camera) return;
    float wx, wz, cy;
    cameraWorld(_camera, wx, wz, cy);
    // Device axes here: x east, y up, z north around the camera.
    const float lo[3] = {-25.0f, cy - 25.0f, -25.0f}, hi[3] = {25.0f, cy + 25.0f, 25.0f};
    _particleCount = std::clamp(int(level * kMaxParticles), 0, kMaxParticles);
    setZStates(o.zBuffer != 0, false);
    CLTextureCache::setCurrentTexture(nullptr);
    _camera->setIdentityWorld();
    const float dt = frameSeconds;
    float vx = 0, vz = 0, vy = 0, g = 0;
    if (dt > 0) {
        const CLObjectsLayer* layer = CLObjectsLayer::current();
        const float* disp = layer ? layer->cameraDisplacement : nullptr;
        // The displacement is stored east, north, up, while the particles here have their height
        // in the middle.
        const float dx = disp ? disp[0] : 0.0f, dz = disp ? disp[1] : 0.0f, dy = disp ? disp[2] : 0.0f;
        vx = (_wind[0] * K.wind - dx / dt) * 0.0005f;
        vz = (_wind[1] * K.wind - dz / dt) * 0.0005f;
        g = dy / dt * 0.0029f;
        // Either branch moves the particles down. For hail, fall 0.25, a g of 0.1 gives -0.35 and
        // a g of -0.1 gives -1.55, so in a dive they sink along with the box.
        vy = g >= 0 ? -(K.fall + g) : 13.0f * g - K.fall;
    }
    // Uses g rather than vy, so a kind's own fall speed does not make it fainter.
    const float m = std::max({std::fabs(vx), std::fabs(vz), std::fabs(g)});
    const int alpha = std::clamp(50 + int((1.0f - m * 0.45454544f) * 80.0f), 0, 150);
    const AnimAssociation* slot = _sprites ? _sprites->association(K.slot) : nullptr;
    if (!slot || !slot->animation) return;
    for (int i = 0; i < _particleCount; ++i) {
        float* p = _particles[i];
        p[0] += vx, p[2] += vz, p[1] += vy;
        // A particle that leaves through any side reappears at a random point inside the box,
        // which keeps the count constant.
        if (p[0] < lo[0] || p[0] > hi[0] || p[1] < lo[1] || p[1] > hi[1] || p[2] < lo[2] || p[2] > hi[2]) {
            p[0] = lo[0] + float(plat::crt::rand()) * 50.0f / 32767.0f;
            p[2] = lo[2] + float(plat::crt::rand()) * 50.0f / 32767.0f;
            p[1] = lo[1] + float(plat::crt::rand()) * 50.0f / 32767.0f;
        }
        // projectPoint takes the height last, hence the swapped order.
        const ProjectedPoint q = _camera->projectPoint(p[0], p[2], p[1]);
        if (!q.visible) continue;
        _sprites->drawSprite(slot->animation, q.x, q.y, q.depth, K.size, argb(alpha, 255, 255, 255), 0, 0.0f);
    }
}

// --- Puffs and weather ------------------------------------------------------------------------

void CLAtmosphere::createPuffLayers() {
    _puffs = std::make_unique<CloudPuffLayers>();
    _puffs->clear();
    _puffs->configure(0, 15, 6500.0f, 1000.0f, 999, 0, 1000.0f);
}

// Must run again after the weather options change: it passes coverage and height to the puff
// layers and renews _wind, which the rain and the particles read. The second layer exists only for
// coverages 2 to 4.
void CLAtmosphere::applyWeather() {
    const RenderOptions& o = theRenderOptions;
    if (_puffs) {
        _puffs->setDensity(0, o.cloudCoverage);
        _puffs->setHeight(0, o.cloudsHeight, 2000);
        if (o.cloudCoverage >= 2 && o.cloudCoverage <= 4) {
            _puffs->configure(1, 25, 4000.0f, 1000.0f, 999, 0, 1000.0f);
            _puffs->setDensity(1, o.cloudCoverage);
            _puffs->setHeight(1, o.cloudsHeight, 2000);
        } else {
            _puffs->remove(1);
        }
    }
    // Degrees clockwise from north, towards which the particles drift: 0 gives (0, speed), 90
    // gives (speed, 0), in east and north.
    const double a = double(o.windDirection) * kPi / 180.0;
    _wind[0] = float(std::sin(a) * o.windSpeed);
    _wind[1] = float(std::cos(a) * o.windSpeed);
}

void CLAtmosphere::drawPuffs() {
    const RenderOptions& o = theRenderOptions;
    if (o.cloudDetailLevel <= 0 || !_puffs) return;
    float c0, e0, c1, e1;
    _puffs->getRange(0, c0, e0);
    _puffs->getRange(1, c1, e1);
    float wx, wz, cy;
    cameraWorld(_camera, wx, wz, cy);
    int count = 0;
    // Fills the renderer's own entry array and sets the count that setEntries needs, so it must
    // come first.
    _puffs->collect(_puffRenderer.entries(), count, wx, wz);
    // Both layers end up in one list with one range, made from the larger of the first values and
    // the smaller of the second.
    _puffRenderer.setEntries(count, std::max(c0, c1), std::min(e0, e1));
    // Turns the camera's world position back into the offset that puts the camera at the origin.
    const float offset[2] = {-wx, -wz};
    _puffRenderer.draw(_sprites, _camera, offset, sunVector);
}
