/*
 * Paints the sky behind the scene and the sun's glare in front of it. renderSky moves the cloud
 * drift, then draws the colour bands, the stars and last the moon or the sun; the first failed
 * draw ends the sequence. drawSun leaves the sun's offset from the viewport centre and two flags,
 * from which drawSunGlare later places the flare elements and the veil, so within a frame
 * renderSky has to run first. Colours, light position and star alpha are copies kept from the
 * setters until their next call. The vertex arrays _horizon, _quad and _disc are scratch space
 * that the draws overwrite.
 */
#include "Projects/Objects/OBJECTSLAYER/CLAtmosphere.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Atmosphere";
// The log names each draw by the line it has always had, whatever this file's layout.
constexpr int kLineBandsWhole = 640, kLineBandsLower = 658, kLineBandsUpper = 675, kLineFlare = 517,
              kLineStars = 800, kLineMoon = 875;
constexpr double kPi = 3.14159265358979323846;
// Length to which setSunLight stretches the light direction. The point is so far off that camera
// movement hardly shifts the sun or moon on screen.
constexpr float kSunDistance = 1.5e9f;

// Each component is cut to its low 8 bits, not clamped: 256 becomes 0. Callers have to pass 0 to
// 255.
uint32_t argb(int a, int r, int g, int b) {
    return uint32_t(a & 0xFF) << 24 | uint32_t(r & 0xFF) << 16 | uint32_t(g & 0xFF) << 8 | uint32_t(b & 0xFF);
}

// The green shade of a colour under the monochrome view: its mean as the green component.
uint32_t greenOf(uint32_t c) {
    // Example: 0xFF4646FF has the components 70, 70 and 255, whose mean is 131 (0x83), so the
    // result is 0xFF008300. The source alpha is dropped and the result is opaque.
    const uint32_t avg = (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    return 0xFF000000u + (avg << 8);
}

// Depth value for a view distance w: 0 at the near plane, rising towards depthScale as w grows. At
// twice the near distance it is already half of depthScale. w must not be 0.
float depthOf(float w) { return CLDevice::depthScale * (1.0f - CLDevice::nearPlane / w); }

}  // namespace

// Position 1 lies on the sun, 0 at the viewport centre, and negative values lie on the opposite
// side: with the sun 200 pixels right of the centre, -0.6 lands 120 pixels left of it. Element 0
// is the sun itself and is drawn by drawSun; drawSunGlare draws from element 1 on. The entries of
// frame 2 each use one quarter of that texture.
const CLAtmosphere::FlareElement CLAtmosphere::kFlare[kFlareElements] = {
    {1.0f, 1.8f, 0, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {0.1f, 2.6f, 1, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
    {0.5f, 0.8f, 2, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
    {-0.6f, 1.7f, 2, {{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}}},
    {-0.8f, 1.7f, 2, {{0.5f, 0.5f}, {1, 0.5f}, {1, 0}, {0.5f, 0}}},
    {-1.5f, 1.1f, 2, {{0, 1}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0.5f}}},
    {0.7f, 0.7f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {0.6f, 0.5f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {1.4f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.0f, 1.3f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.25f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-1.35f, 0.4f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
    {-0.2f, 0.5f, 2, {{0.5f, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
};

CLAtmosphere::CLAtmosphere(CLSprite* sprites, CLDeviceCamera* camera) : _sprites(sprites), _camera(camera) {
    // 33 entries for 32 segments: the last repeats the angle of the first, which closes the fans
    // and strips built from this table.
    for (int j = 0; j <= 32; ++j) {
        _circle[j][0] = std::sin(j * kPi / 16.0);
        _circle[j][1] = std::cos(j * kPi / 16.0);
    }
    initClouds();
    generateStars();
    _puffRenderer.fillShapeTable();
}

// isAnimation is asked first, so an animation the sprite object no longer knows is not removed
// again. A non-null sprite object must outlive this one, as it is called here.
CLAtmosphere::~CLAtmosphere() {
    if (_sprites) {
        if (_lensFlare && _sprites->isAnimation(_lensFlare)) _sprites->removeAnimation(_lensFlare);
        if (_moon && _sprites->isAnimation(_moon)) _sprites->removeAnimation(_moon);
        if (_cloud && _sprites->isAnimation(_cloud)) _sprites->removeAnimation(_cloud);
    }
}

void CLAtmosphere::generateStars() {
    for (int i = 0; i < kStars; ++i) {
        // Three separate draws per star in a fixed order, 1050 in all. Changing their number or
        // order changes the sky and shifts the shared random sequence for later users.
        const int a = plat::crt::rand(), b = plat::crt::rand(), e = plat::crt::rand();
        // e % 85 - 91 runs from -91 to -7, which as an unsigned byte is 165 to 249, so no star is
        // dark.
        const uint8_t brightness = uint8_t(e % 85 - 91);
        // 1.0 to 178.9 degrees, so each star is above the horizon. Past 90 degrees the cosine is
        // negative, which puts the star on the far side of its azimuth.
        const double elevation = ((b % 1780) * 0.1 + 1.0) * kPi / 180.0;
        const double azimuth = (a % 3600) * 0.1 * kPi / 180.0;
        const double r = 4000.0 * std::cos(elevation);
        _stars[i].height = float(4000.0 * std::sin(elevation));
        _stars[i].brightness = brightness;
        // The white and the green copy share their positions and differ only in diffuse colour, so
        // drawStars can switch views by choosing an array.
        for (d3d::LVertex* v : {&_starsWhite[i], &_starsGreen[i]}) {
            v->x = float(r * std::cos(azimuth));
            v->z = float(r * std::sin(azimuth));
            v->y = _stars[i].height;
            v->reserved = 0;
            v->specular = 0xFF000000u;
            v->u = v->v = 0;
        }
        _starsWhite[i].diffuse = argb(0xFF, brightness, brightness, brightness);
        _starsGreen[i].diffuse = argb(0xFF, 0, brightness, 0);
    }
}

// Returns true on failure, so callers negate it to report success.
bool CLAtmosphere::drawFailed(int32_t result, int line) {
    if (result == plat::surf::D3D_OK) return false;
    logDirect3DError(result, kSource, line);
    return true;
}

// --- Resources and settings -------------------------------------------------------------------

void CLAtmosphere::setLensFlareAnimation(SpriteAnimation* animation) {
    // After this call, even with null, drawSunGlare measures the brightness at the sun instead of
    // assuming full brightness. A non-null animation also shows the sun without waiting for the
    // next setSunLight.
    _lensFlare = animation;
    _lensLoaded = true;
    if (animation) _sunVisible = true;
}

bool CLAtmosphere::setMoonAnimation(SpriteAnimation* animation) {
    _moon = animation;
    return true;
}


// Drawing reads these copies, not the options, so this has to be called again after the colours,
// the night flag or the monochrome flag change. The fog colour is made opaque but keeps its hue in
// the monochrome view.
void CLAtmosphere::applySkyColours() {
    const RenderOptions& o = theRenderOptions;
    _fogColour = o.fogColour | 0xFF000000u;
    if (o.monochrome) {
        if (o.night) {
            _cloudColour = 0xFF00FA00u;
            _skyColour = 0xFF006400u;
        } else {
            _cloudColour = greenOf(o.cloudColour);
            _skyColour = greenOf(o.skyColour);
        }
    } else {
        _cloudColour = o.cloudColour;
        _skyColour = o.skyColour;
    }
}

void CLAtmosphere::setSunLight(float x, float z, float y, const uint8_t sunColour[3]) {
    // The signs flip because the light travels away from its source. The height is scaled and
    // lowered as well: light straight down (y = -1) gives 0.514 of the distance, y = -0.28 gives
    // about 0, and level light puts the source below the horizon.
    const float p[3] = {-kSunDistance * x, -kSunDistance * z, (-0.7142857f * y - 0.2f) * kSunDistance};
    // At night the same light moves the moon and hides the sun, and the passed colour is not used.
    // By day the sun shows only if a lens flare animation is set.
    if (theRenderOptions.night) {
        std::memcpy(_moonPos, p, sizeof p);
        _sunVisible = false;
    } else {
        std::memcpy(_sunPos, p, sizeof p);
        for (int i = 0; i < 3; ++i) _sunColour[i] = sunColour[i];
        _sunVisible = _lensFlare != nullptr;
    }
}

void CLAtmosphere::setStarAlpha(int alpha) {
    _starAlpha = alpha;
    // At 0 or below the vertices keep their old colours, which is harmless because renderSky then
    // skips the stars. drawMoon uses the stored alpha too.
    if (alpha <= 0) return;
    for (int i = 0; i < kStars; ++i) {
        const int b = _stars[i].brightness;
        _starsWhite[i].diffuse = argb(alpha, b, b, b);
        _starsGreen[i].diffuse = argb(alpha, 0, b, 0);
    }
}

// --- The sky ----------------------------------------------------------------------------------

bool CLAtmosphere::renderSky(bool night, int count) {
    if (_camera) _camera->setIdentityWorld();
    const float dt = frameSeconds;
    // Drift grows with frame time, so it stands still while that is 0. A wind of 10 over 0.02
    // seconds adds 3.
    _drift[0] += dt * _wind[0] * 15.0f;
    _drift[1] += dt * _wind[1] * 15.0f;
    // A positive count means the caller has already written that many vertices into
    // horizonBuffer(). Otherwise a straight horizon is built here.
    if (count <= 0) {
        defaultHorizon();
        count = _horizonCount;
    }
    _horizonCount = std::clamp(count, 0, kHorizonVertices);
    if (!drawSkyBands()) return false;
    if (_starAlpha > 0 && !drawStars()) return false;
    return night ? drawMoon() : drawSun();
}

void CLAtmosphere::defaultHorizon() {
    // The offsets were laid out for a projection scale of 640; k adapts them to the current one.
    const float k = projectionScale / 640.0f;
    const float s = _sprites ? _sprites->rollSin() : 0.0f, c = _sprites ? _sprites->rollCos() : 1.0f;
    float sx = float(viewportRect[0] + viewportRect[2]) / 2.0f, sy = float(viewportRect[1] + viewportRect[3]) / 2.0f;
    if (_camera) {
        const float* r = _camera->lookAheadPoint();
        const ProjectedPoint p = _camera->projectPoint(r[0], r[1], r[2]);
        sx = p.x, sy = p.y;
    }
    // Only the even vertices, 0 and 2, are set: the ends of a line through the projected
    // look-ahead point, tilted by the roll. At scale 640 without roll it runs from 800 pixels left
    // to 800 right. drawSkyBands fills in vertices 1 and 3.
    _horizon[0].sx = sx - 800.0f * k * c, _horizon[0].sy = sy + 800.0f * k * s;
    _horizon[2].sx = sx + 800.0f * k * c, _horizon[2].sy = sy - 800.0f * k * s;
    _horizonCount = 4;
}

// Even vertices hold the horizon line and odd ones the band edge above it. The pass overwrites
// both, so a caller's profile has to be written anew before each renderSky.
bool CLAtmosphere::drawSkyBands() {
    d3d::Device* dev = device();
    if (!dev) return true;
    setZStates(false, false);
    CLTextureCache::setCurrentTexture(nullptr);
    float z = 0;
    // The bits of a float just below 1, about 0.999999.
    const uint32_t zBits = 0x3F7FFFEFu;
    std::memcpy(&z, &zBits, sizeof z);
    const float rhw = 1.0f / farPlane;
    float pitch = 0, heading = 0, roll = 0;
    if (_camera) _camera->getAngles(heading, pitch, roll);
    // Below -45 degrees the horizon profile is not used; one quad in the sky colour fills the
    // viewport.
    if (pitch < -45.0f) {
        const float l = float(viewportRect[0]), t = float(viewportRect[1]), r = float(viewportRect[2]),
                    b = float(viewportRect[3]);
        const float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
        for (int i = 0; i < 4; ++i)
            _quad[i] = {corners[i][0], corners[i][1], z, rhw, _skyColour, 0xFF000000u, 0, 0};
        return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0),
                           kLineBandsWhole);
    }
    if (pitch == 90.0f) return true;
    const float k = projectionScale / 640.0f;
    const float s = _sprites ? _sprites->rollSin() : 0.0f, c = _sprites ? _sprites->rollCos() : 1.0f;
    // Vertices come in pairs, so an odd count loses its last one.
    const int n = _horizonCount & ~1;
    for (int i = 0; i < n; ++i) {
        d3d::TLVertex& v = _horizon[i];
        v.sz = z, v.rhw = rhw, v.specular = 0xFF000000u, v.u = v.v = 0;
    }
    // Lower band: fog colour on the horizon line, blending into the sky colour 500 k pixels
    // further up. Screen y grows downwards, so up is negative, and the roll's sine and cosine keep
    // the band square to the tilted horizon.
    for (int i = 0; i + 1 < n; i += 2) {
        d3d::TLVertex &e = _horizon[i], &o = _horizon[i + 1];
        e.diffuse = _fogColour;
        o.sx = e.sx - 500.0f * k * s, o.sy = e.sy - 500.0f * k * c;
        o.diffuse = _skyColour;
    }
    if (drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_TLVERTEX, _horizon, uint32_t(n), 0),
                   kLineBandsLower))
        return false;
    // Upper band, built in the same buffer: the old upper edge becomes the lower one and the new
    // edge moves on by 2000 k, to 2500 k above the horizon. Both edges have the sky colour, so the
    // band is even.
    for (int i = 0; i + 1 < n; i += 2) {
        d3d::TLVertex &e = _horizon[i], &o = _horizon[i + 1];
        e.sx = o.sx, e.sy = o.sy, e.diffuse = _skyColour;
        o.sx -= 2000.0f * k * s, o.sy -= 2000.0f * k * c;
    }
    primitiveCount += 2 * n;
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_TLVERTEX, _horizon, uint32_t(n), 0),
                       kLineBandsUpper);
}

bool CLAtmosphere::drawStars() {
    d3d::Device* dev = device();
    if (!dev) return true;
    float x = 0, y = 0, height = 0;
    if (_camera) _camera->getPosition(x, y, height);
    const bool green = theRenderOptions.monochrome != 0;
    d3d::LVertex* v = green ? _starsGreen : _starsWhite;
    // The heights follow the camera, so climbing does not bring the stars nearer to eye level. x
    // and z stay as generated; without a camera the height counts as 0.
    for (int i = 0; i < kStars; ++i) v[i].y = height + _stars[i].height;
    setZStates(false, false);
    CLTextureCache::setCurrentTexture(nullptr);
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_POINTLIST, d3d::D3DFVF_LVERTEX, v, kStars, 0), kLineStars);
}

bool CLAtmosphere::drawMoon() {
    d3d::Device* dev = device();
    if (!_moon || !_camera || !dev) return true;
    const ProjectedPoint p = _camera->projectPoint(_moonPos[0], _moonPos[1], _moonPos[2]);
    // The 50-pixel margin keeps a moon whose centre is just outside the viewport but whose edge
    // still shows. A depth short of the near plane means the point cannot be seen.
    if (p.x < float(viewportRect[0] - 50) || p.x > float(viewportRect[2] + 50) || p.y < float(viewportRect[1] - 50) ||
        p.y > float(viewportRect[3] + 50) || p.depth < nearPlane)
        return true;
    // Half the edge length: at a projection scale of 640 it is 15.68, a moon about 31 pixels wide.
    const float h = projectionScale * 0.0245f;
    const float s = _sprites ? _sprites->rollSin() : 0.0f, c = _sprites ? _sprites->rollCos() : 1.0f;
    const float w = 0.99f * farPlane;
    const float offsets[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    // The moon shares the star alpha, so both fade together.
    const uint32_t colour = theRenderOptions.monochrome ? argb(_starAlpha, 0, 255, 0) : argb(_starAlpha, 255, 255, 175);
    for (int i = 0; i < 4; ++i) {
        const float ox = offsets[i][0], oy = offsets[i][1];
        // Each corner is turned about the moon's centre by the roll; without roll it is simply the
        // centre plus its offset.
        _quad[i] = {p.x + ox * c + oy * s, p.y + oy * c - ox * s, depthOf(w), 1.0f / w, colour, 0xFF000000u, uv[i][0],
                    uv[i][1]};
    }
    CLTextureCache::setCurrentTexture(_moon->frameCount > 0 ? _moon->frames[0] : nullptr);
    setZStates(false, false);
    primitiveCount += 6;
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0), kLineMoon);
}

// --- The sun ----------------------------------------------------------------------------------

bool CLAtmosphere::drawSun() {
    // Clearing _sunOnScreen is enough to stop drawSunGlare, which needs both flags.
    if (!_lensFlare || !_sunVisible || theRenderOptions.night || !_camera) {
        _sunOnScreen = false;
        return true;
    }
    _sunDrawn = false;
    _sunOnScreen = true;
    const ProjectedPoint p = _camera->projectPoint(_sunPos[0], _sunPos[1], _sunPos[2]);
    if (p.depth < nearPlane || p.x < float(viewportRect[0] - 80) || p.x > float(viewportRect[2] + 80) ||
        p.y < float(viewportRect[1] - 80) || p.y > float(viewportRect[3] + 80)) {
        _sunOnScreen = false;
        return true;
    }
    _centreX = float(viewportRect[0] + (viewportRect[2] - viewportRect[0]) / 2);
    _centreY = float(viewportRect[1] + (viewportRect[3] - viewportRect[1]) / 2);
    _sunDx = p.x - _centreX, _sunDy = p.y - _centreY;
    // With alpha modulation the sun is a coloured disc with a fading halo, otherwise the textured
    // flare element 0. Both land on the projected sun because element 0 has position 1.
    const bool ok = profile.alphaModulation
                        ? drawSunDisc(_centreX + kFlare[0].position * _sunDx, _centreY + kFlare[0].position * _sunDy)
                        : drawFlareElement(0, 255);
    _sunDrawn = true;
    return ok;
}

bool CLAtmosphere::drawSunDisc(float cx, float cy) {
    d3d::Device* dev = device();
    if (!dev) return true;
    // Radius in pixels: about 9.2 at a projection scale of 640.
    const float R = projectionScale * 1.8f * 0.008f;
    const float w = 0.9f * farPlane, z = depthOf(w), rhw = 1.0f / w;
    int r = _sunColour[0], g = _sunColour[1], b = _sunColour[2];
    if (theRenderOptions.monochrome) {
        const int avg = int((r + g + b) * (1.0 / 3.0));
        r = 0x32, g = avg, b = 0x32;
    }
    const uint32_t opaque = argb(0xFF, r, g, b), clear = argb(0, r, g, b);
    // The fan needs the centre and 33 rim points, hence 34 vertices.
    _disc[0] = {cx, cy, z, rhw, opaque, 0xFF000000u, 0, 0};
    for (int j = 0; j <= 32; ++j)
        _disc[j + 1] = {cx + R * float(_circle[j][0]), cy - R * float(_circle[j][1]), z, rhw, opaque, 0xFF000000u,
                        0, 0};
    setZStates(false, false);
    CLTextureCache::setCurrentTexture(nullptr);
    if (drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _disc, 34, 0), __LINE__))
        return false;
    // Outer radius of the halo as a multiple of the disc's: 4.55 at daylight level 1, shrinking to
    // the disc's own edge at about 0.49.
    const float m = (theRenderOptions.daylightLevel - 0.35f) * 7.0f;
    // The buffer is reused for a ring of opaque rim points paired with transparent outer points,
    // which makes the halo fade outwards. The 33 pairs fill _disc exactly.
    for (int j = 0; j <= 32; ++j) {
        const float sx = float(_circle[j][0]), cy0 = float(_circle[j][1]);
        _disc[2 * j] = {cx + R * sx, cy - R * cy0, z, rhw, opaque, 0xFF000000u, 0, 0};
        _disc[2 * j + 1] = {cx + m * R * sx, cy - m * R * cy0, z, rhw, clear, 0xFF000000u, 0, 0};
    }
    primitiveCount += 3 * 32 * 3;
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLESTRIP, d3d::D3DFVF_TLVERTEX, _disc, 66, 0), __LINE__);
}

// Needs the viewport centre and sun offset that drawSun stored in this frame. A missing device or
// animation or an index outside the table draws nothing and counts as success.
bool CLAtmosphere::drawFlareElement(int i, int alpha) {
    d3d::Device* dev = device();
    if (!dev || !_lensFlare || i < 0 || i >= kFlareElements) return true;
    const FlareElement& f = kFlare[i];
    const float px = _centreX + f.position * _sunDx, py = _centreY + f.position * _sunDy;
    const float h = projectionScale * f.size * 0.028f;
    const float s = _sprites ? _sprites->rollSin() : 0.0f, c = _sprites ? _sprites->rollCos() : 1.0f;
    const float w = 0.9f * farPlane, z = depthOf(w), rhw = 1.0f / w;
    const int r = _sunColour[0], g = _sunColour[1], b = _sunColour[2];
    const uint32_t colour =
        theRenderOptions.monochrome ? argb(alpha, 0, int((r + g + b) * (1.0 / 3.0)), 0) : argb(alpha, r, g, b);
    const float offsets[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    for (int k = 0; k < 4; ++k) {
        const float ox = offsets[k][0], oy = offsets[k][1];
        _quad[k] = {px + ox * c + oy * s, py + oy * c - ox * s, z, rhw, colour, 0xFF000000u, f.uv[k][0], f.uv[k][1]};
    }
    // If the animation has too few frames, the element is drawn without a texture.
    TextureCacheEntry* frame = f.frame < _lensFlare->frameCount ? _lensFlare->frames[f.frame] : nullptr;
    CLTextureCache::setCurrentTexture(frame);
    setZStates(false, false);
    primitiveCount += 6;
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0), kLineFlare);
}

// Reads one pixel of the render target at the sun, so whatever has been drawn over the sun since
// lowers the result. A sun outside the viewport or an unhandled pixel format gives 0.
float CLAtmosphere::sampleSunBrightness() {
    const float x = _centreX + _sunDx, y = _centreY + _sunDy;
    if (x < float(viewportRect[0]) || x > float(viewportRect[2]) || y < float(viewportRect[1]) ||
        y > float(viewportRect[3]))
        return 0.0f;
    const std::shared_ptr<plat::surf::Surface> target = renderTarget();
    const uint32_t p = readBackValue(target.get(), int(x), int(y));
    int r = 0, g = 0, b = 0;
    if (redBits == 5 && greenBits == 5) {
        // The 5 and 6 bit components are shifted to the top of a byte without filling the low
        // bits, so a white 5-6-5 pixel gives 248 + 252 + 248 = 748, or 0.978 rather than 1.
        r = int((p >> 7) & 0xF8), g = int((p >> 2) & 0xF8), b = int((p & 0x1F) << 3);
    } else if (redBits == 5 && greenBits == 6) {
        r = int((p >> 8) & 0xF8), g = int((p >> 3) & 0xFC), b = int((p & 0x1F) << 3);
    } else if (redBits == 8) {
        r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    } else {
        return 0.0f;
    }
    return float(r + g + b) / 765.0f;
}

bool CLAtmosphere::drawSunGlare() {
    const RenderOptions& o = theRenderOptions;
    if (!_sunDrawn || !_sunOnScreen || !o.fullDaylight) return true;
    float I = 1.0f;
    if (_lensLoaded) {
        const float b = sampleSunBrightness();
        if (b < 0.8f) return true;
        // Stretches the range from 0.8 to 1 over the whole intensity: a brightness of 0.9 gives
        // about a half.
        I = (b - 0.8f) * 5.0f;
    }
    const int a = int(std::lround(I * 254.0f - 0.5f));
    bool ok = true;
    // The draw stands before "&& ok", so one failed element does not keep the rest from being
    // drawn.
    for (int i = 1; i < kFlareElements; ++i) ok = drawFlareElement(i, a) && ok;
    int veil = 0;
    // The veil thickens as the sun nears the viewport centre: at scale 640 and full intensity, 100
    // pixels away gives alpha 50. The test avoids dividing by zero, and clamping comes before the
    // conversion because the quotient can be very large.
    if (_sunDx != 0.0f || _sunDy != 0.0f) {
        const float k = projectionScale / 640.0f;
        const double v = std::trunc(k * I * 5000.0 / std::sqrt(double(_sunDx) * _sunDx + double(_sunDy) * _sunDy));
        veil = int(std::clamp(v, 0.0, 255.0));
    }
    d3d::Device* dev = device();
    if (!dev) return ok;
    const int r = _sunColour[0], g = _sunColour[1], b = _sunColour[2];
    const uint32_t colour = o.monochrome ? argb(veil, 0, int((r + g + b) * 0.333), 0) : argb(veil, r, g, b);
    const float w = nearPlane + 1.0f, z = depthOf(w), rhw = 1.0f / w;
    const float l = float(viewportRect[0]), t = float(viewportRect[1]), rr = float(viewportRect[2]),
                bb = float(viewportRect[3]);
    const float corners[4][2] = {{l, t}, {rr, t}, {rr, bb}, {l, bb}};
    for (int i = 0; i < 4; ++i) _quad[i] = {corners[i][0], corners[i][1], z, rhw, colour, 0xFF000000u, 0, 0};
    CLTextureCache::setCurrentTexture(nullptr);
    setZStates(false, false);
    primitiveCount += 6;
    return !drawFailed(dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0), __LINE__) && ok;
}
