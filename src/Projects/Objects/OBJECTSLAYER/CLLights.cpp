/*
 * Turns the light records of display objects into light entries and shows them in two ways: as
 * Direct3D point lights and as glowing sprites or beams. addObjectLights fills the entries first;
 * lightsOn and lightsOff then work on the same array, with the scene drawn between them, and
 * drawLightSprites reads it for halos and beams. Type 7 is a point light with a halo, type 8 a
 * beam that is only drawn. Entry positions are kept without the world offset, which is added at
 * each use. Model frames flagged as lights bypass the entries and get a halo at each vertex.
 */
#include "Projects/Objects/OBJECTSLAYER/CLLights.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Lights";
constexpr float kPi = 3.14159265358979f;
// Halos of light entries deeper than this are not drawn.
constexpr float kHaloRange = 50000.0f;

// Row vector times the matrix: device-local (x, up, north) into device space.
void transform(const d3d::Matrix& m, const float in[3], float out[3]) {
    for (int j = 0; j < 3; ++j) out[j] = in[0] * m[j] + in[1] * m[4 + j] + in[2] * m[8 + j] + m[12 + j];
}

// Puts the average of the three channels into green alone and makes the result opaque. 0xFFFF8000
// sums to 383, a third of which is 127, so it becomes 0xFF007F00.
uint32_t haloNightColour(uint32_t c) {
    const int sum = int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    return 0xFF000000u | uint32_t(sum / 3) << 8;
}

// With no usable frame the current texture stays bound.
void firstFrame(const SpriteAnimation* a) {
    if (a && a->frameCount > 0 && a->frames[0]) CLTextureCache::setCurrentTexture(a->frames[0]);
}

}  // namespace

// The offset is kept as a pointer and read at every use, so the caller's array must outlive this
// object. The texture corners are set once here; drawHaloAt rewrites the other fields it needs.
CLLights::CLLights(CLSprite* sprites, CLDeviceCamera* camera, const float* worldOffset)
    : _sprites(sprites), _camera(camera), _worldOffset(worldOffset) {
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) _quad[i].u = uv[i][0], _quad[i].v = uv[i][1];
}

CLLights::~CLLights() {
    if (!_sprites) return;
    for (SpriteAnimation* a : {_halo, _beam, _spare})
        if (a && _sprites->isAnimation(a)) _sprites->removeAnimation(a);
}

void CLLights::setAnimations(SpriteAnimation* halo, SpriteAnimation* beam) {
    _halo = halo;
    _beam = beam;
}

// Packs the active records to the front of the entries and returns how many were written. Nothing
// checks the room, so the caller must provide space for up to count entries. Some record fields
// carry another meaning here: gunFiring holds the intensity and unused8 the halo switch.
int CLLights::addObjectLights(LightEntry* entries, int count, const DisplayObject* object,
                              const DisplayObject* records, uint8_t eventFlag) {
    if (!entries || !object || !records) return 0;
    const d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(*object, false, nullptr);
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const DisplayObject& r = records[i];
        if (!r.active) continue;
        LightEntry& e = entries[written++];
        e = LightEntry{};
        e.type = r.kind;
        e.colour = r.colour;
        e.local[0] = r.x, e.local[1] = r.y, e.local[2] = r.z;
        e.beamAngles[0] = r.pitch, e.beamAngles[1] = r.heading, e.beamAngles[2] = r.roll;
        e.intensity = r.gunFiring;
        e.halo = r.unused8;
        e.eventLight = eventFlag;
        // Only the pointer is stored, and drawBeam reads through it, so the object must live as
        // long as the entry is drawn.
        e.owner = object;
        // The matrix wants the height second while records keep it third, so the values are
        // swapped going in and back coming out. Record (1, 2, 3) under a pure shift of (10, 5, 20)
        // goes in as (1, 3, 2), comes out as (11, 8, 22) and is stored as (11, 22, 8).
        const float local[3] = {r.x, r.z, r.y};
        float world[3];
        transform(m, local, world);
        e.world[0] = world[0], e.world[1] = world[2], e.world[2] = world[1];
    }
    return written;
}

// Creates one Direct3D light per type 7 entry and adds it to the viewport. An unknown type is
// logged and skipped, but a Direct3D failure ends the loop. Lights added before the failure stay
// on until lightsOff gets the same entries.
bool CLLights::lightsOn(int count, LightEntry* entries) {
    d3d::Direct3D* d = direct3D();
    d3d::Viewport* view = viewport1();
    for (int i = 0; i < count; ++i) {
        LightEntry& e = entries[i];
        // Beams light nothing; drawBeam only paints them.
        if (e.type == 8) continue;
        if (e.type != 7) {
            logError(theErrorLog(), kSource, __LINE__, "unknown light type");
            continue;
        }
        if (!d || !view) {
            logDirect3DError(plat::surf::DDERR_NOTINITIALIZED, kSource, __LINE__);
            return false;
        }
        int32_t r = d->createLight(e.light);
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, __LINE__);
            return false;
        }
        d3d::LightDesc ld;
        ld.type = d3d::D3DLIGHT_POINT;
        ld.colour = d3d::Colour{float((e.colour >> 16) & 0xFF) / 255.0f, float((e.colour >> 8) & 0xFF) / 255.0f,
                                float(e.colour & 0xFF) / 255.0f, 0};
        ld.position = d3d::Vec3f{e.world[0] + _worldOffset[0], e.world[2], e.world[1] + _worldOffset[1]};
        // An intensity of 100 reaches 44 units. The constant attenuation means the light does not
        // fade with distance inside that range.
        ld.range = float(e.intensity) * 0.44f;
        ld.attenuation0 = 1, ld.attenuation1 = 0, ld.attenuation2 = 0;
        r = e.light->setLight(ld);
        if (r == plat::surf::D3D_OK) r = view->addLight(e.light);
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, __LINE__);
            e.light.reset();
            return false;
        }
    }
    return true;
}

// Entries without a light are passed over, so this also suits a lightsOn that stopped halfway, or
// a second call.
bool CLLights::lightsOff(int count, LightEntry* entries) {
    d3d::Viewport* view = viewport1();
    for (int i = 0; i < count; ++i) {
        LightEntry& e = entries[i];
        if (!e.light) continue;
        const int32_t r = view ? view->deleteLight(e.light.get()) : plat::surf::DDERR_NOTINITIALIZED;
        // Released only after the viewport has let go of it, and before the result is checked, so
        // a failed removal still leaves this entry cleared. The entries after it then keep their
        // lights.
        e.light.reset();
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, __LINE__);
            return false;
        }
    }
    return true;
}

// Draws a screen-aligned square around a projected point, with h as half its side in pixels. The
// comparisons are written so that a depth that is not a number is refused as well.
bool CLLights::drawHaloAt(float sx, float sy, float depth, float h, uint32_t colour) {
    d3d::Device* dev = device();
    const float n = nearPlane, f = farPlane;
    if (!dev || !(depth > 0) || !(f > n)) return false;
    const float z = f / (f - n) * (1.0f - n / depth), rhw = 1.0f / depth;
    const float corners[4][2] = {{sx + h, sy - h}, {sx + h, sy + h}, {sx - h, sy + h}, {sx - h, sy - h}};
    const uint32_t diffuse = theRenderOptions.monochrome ? haloNightColour(colour) : colour;
    // For vertices that are already transformed, Direct3D takes the fog factor from the alpha of
    // the specular colour.
    const uint32_t specular = uint32_t(CLSprite::fogFactor(depth)) << 24;
    for (int i = 0; i < 4; ++i) {
        d3d::TLVertex& v = _quad[i];
        v.sx = corners[i][0], v.sy = corners[i][1], v.sz = z, v.rhw = rhw;
        v.diffuse = diffuse, v.specular = specular;
    }
    firstFrame(_halo);
    setZStates(theRenderOptions.zBuffer != 0, false);
    const int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_TLVERTEX, _quad, 4, 0);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }
    primitiveCount += 6;
    return true;
}

// The result is true whatever happens to single sprites: one that fails or is out of range does
// not stop the others.
bool CLLights::drawLightSprites(int count, LightEntry* entries) {
    for (int i = 0; i < count; ++i) {
        const LightEntry& e = entries[i];
        if (!e.halo) continue;
        if (e.type == 7) {
            if (!_halo || !_camera) continue;
            const ProjectedPoint p =
                _camera->projectPoint(e.world[0] + _worldOffset[0], e.world[1] + _worldOffset[1], e.world[2]);
            if (!p.visible || p.depth > kHaloRange) continue;
            // The halo is placed one unit nearer than the light, so a surface right at the light
            // does not win the depth test against it. Lights within one unit of the eye get no
            // halo.
            const float d = p.depth - 1.0f;
            if (!(d > 0)) continue;
            // The size grows with intensity and shrinks with depth. A projection scale of 500, an
            // intensity of 100 and a d of 70 give 8 pixels. The floor of 0.5 keeps a distant halo
            // one pixel wide.
            const float h = std::max(projectionScale * float(e.intensity) * 0.0007f / d * 16.0f, 0.5f);
            drawHaloAt(p.x, p.y, d, h, e.colour);
        } else if (e.type == 8) {
            drawBeam(e);
        } else {
            logError(theErrorLog(), kSource, __LINE__, "unknown light type");
        }
    }
    return true;
}

// Everything here is built in the owner's own axes, so the owner's world transform has to be set
// before the first draw call. R turns the beam by its angles and moves it to the lamp's place on
// the owner.
bool CLLights::drawBeam(const LightEntry& e) {
    d3d::Device* dev = device();
    if (!_beam || !dev || !_camera || !e.owner) return false;
    if (!_camera->setObjectWorldTransform(*e.owner, true, _worldOffset)) return false;
    DisplayObject turn;
    turn.pitch = e.beamAngles[0], turn.heading = e.beamAngles[1], turn.roll = e.beamAngles[2];
    d3d::Matrix R = CLDeviceCamera::buildObjectMatrix(turn, false, nullptr);
    // The matrix keeps the height second, hence the swapped indices.
    R[12] = e.local[0], R[13] = e.local[2], R[14] = e.local[1];
    const RenderOptions& o = theRenderOptions;
    const uint32_t rgb = o.monochrome ? (haloNightColour(e.colour) & 0x00FFFFFFu) : (e.colour & 0x00FFFFFFu);

    // The lamp.
    d3d::LVertex* lamp = _lamp;
    // A square of one unit, set 0.2 along the second axis, which is also the direction in which
    // the cone extends.
    static constexpr float lampCorners[4][3] = {{-0.5f, 0.2f, -0.5f}, {0.5f, 0.2f, -0.5f}, {0.5f, 0.2f, 0.5f},
                                                {-0.5f, 0.2f, 0.5f}};
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        float p[3];
        transform(R, lampCorners[i], p);
        lamp[i] = d3d::LVertex{p[0], p[1], p[2], 0, o.monochrome ? haloNightColour(e.colour) : e.colour,
                               o.monochrome ? 0xFF007800u : 0xFF000000u, uv[i][0], uv[i][1]};
    }
    firstFrame(_halo);
    setZStates(o.zBuffer != 0, false);
    int32_t r = dev->drawPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_LVERTEX, lamp, 4, 0);
    if (r != plat::surf::D3D_OK) {
        logDirect3DError(r, kSource, __LINE__);
        return false;
    }

    // The cone, twice: an outer and a narrower inner one, its texture scrolling along.
    static constexpr uint16_t indices[48] = {0, 1, 5, 0, 5, 2, 0, 2, 6, 0, 6, 3, 0, 3, 7, 0, 7, 4,
                                             0, 4, 8, 0, 8, 1, 5, 1, 0, 2, 5, 0, 6, 2, 0, 3, 6, 0,
                                             7, 3, 0, 4, 7, 0, 8, 4, 0, 1, 8, 0};
    // The intensity is also the length of the cone.
    const float J = float(e.intensity);
    // Extra opacity for the dark: 0 at a daylight level of 1 and 60 at level 0.
    const int dark = int(60.0f * (1.0f - o.daylightLevel));
    for (int pass = 0; pass < 2; ++pass) {
        // K comes from an angle of 3 degrees: a length of 100 gives about 5.24 for the outer cone
        // and 3.46 for the inner one.
        const float K = J * std::tan(3.0f * kPi / 180.0f) * (pass ? 0.66f : 1.0f);
        // Point 0 is the apex and the other eight form the rim. Corners lie 1.41 K from the axis
        // and the points between them 1.5 K, so the rim is nearly round. The indices list each of
        // the eight sides in both windings, which keeps the cone visible from inside and outside.
        const float pts[9][3] = {{0, 0, 0},       {-K, J, K},       {K, J, K},         {K, J, -K},
                                 {-K, J, -K},     {0, J, 1.5f * K}, {1.5f * K, J, 0}, {0, J, -1.5f * K},
                                 {-1.5f * K, J, 0}};
        // Moves by 0 to 0.0019 per pass at random. The value is a member, so all beams drawn by
        // this object push the same scroll along.
        _scroll += float(plat::crt::rand() % 20) * 0.0001f;
        if (_scroll > 1.0f) _scroll -= 1.0f;
        const float s = _scroll;
        // Going round the rim in the order 1, 5, 2, 6, 3, 7, 4, 8, the coordinate rises by an
        // eighth per point.
        const float tv[9] = {s + 0.5f, s, s + 0.25f, s + 0.5f, s + 0.75f, s + 0.125f, s + 0.375f, s + 0.625f,
                             s + 0.875f};
        // At a daylight level of 0.25, dark is 45, so the outer cone gets 65 and the inner 45. In
        // full daylight they get 20 and 0, leaving only the outer one to see. The clamp keeps the
        // value within the eight bits it is shifted into.
        const int alpha = std::clamp((pass ? 0 : 20) + dark, 0, 255);
        const uint32_t colour = uint32_t(alpha) << 24 | rgb;
        d3d::LVertex* cone = _cone;
        for (int i = 0; i < 9; ++i) {
            float p[3];
            transform(R, pts[i], p);
            cone[i] = d3d::LVertex{p[0], p[1], p[2], 0, colour, 0xFF000000u, i ? 0.96f : 0.0f, tv[i]};
        }
        firstFrame(_beam);
        setZStates(o.zBuffer != 0, false);
        r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, cone, 9, indices, 48, 0);
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, __LINE__);
            return false;
        }
    }
    return true;
}

// Draws a halo at every vertex of a frame flagged as a light, as far as it is visible and in
// range. False means that the frame is not such a model or cannot be drawn at this detail level; a
// model too far away returns true without drawing.
bool CLLights::drawLightModel(const DisplayObject& object) {
    const auto* frame = static_cast<const ModelFrame*>(object.object);
    const int detail = theRenderOptions.effectsDetailLevel;
    if (!frame || !(frame->flags & kFrameLight) || !_halo || !_camera || detail <= 0) return false;
    // The range doubles with each detail level: 250 at level 1, 500 at 2 and 1000 from 3 upwards.
    const float range = 1000.0f / float(1 << (3 - std::min(detail, 3)));
    const float dx = object.x + _worldOffset[0], dy = object.y + _worldOffset[1];
    const float largest = std::max({frame->sizeX, frame->sizeY, frame->sizeZ});
    // Subtracting the largest dimension keeps a big model whose centre is out of range but whose
    // near vertices may not be. Each vertex is tested again below.
    if (_camera->getViewDepth(dx, dy, object.z) - largest > range) return true;
    // The offset goes into the matrix here, unlike in addObjectLights, so the transformed points
    // are projected without adding it again.
    const d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(object, true, _worldOffset);
    for (const FrameGroup& g : frame->groups) {
        // A group uses its coloured vertices if it has any and its lit ones otherwise. The first
        // coloured vertex sets the halo colour for the whole group.
        const size_t n = g.coloured.empty() ? g.lit.size() : g.coloured.size();
        if (n == 0) continue;
        const uint32_t colour = g.coloured.empty() ? g.colour : g.coloured[0].diffuse;
        for (size_t i = 0; i < n; ++i) {
            const float v[3] = {g.coloured.empty() ? g.lit[i].x : g.coloured[i].x,
                                g.coloured.empty() ? g.lit[i].y : g.coloured[i].y,
                                g.coloured.empty() ? g.lit[i].z : g.coloured[i].z};
            float w[3];
            transform(m, v, w);
            const ProjectedPoint p = _camera->projectPoint(w[0], w[2], w[1]);
            if (!p.visible || p.depth > range) continue;
            const float d = p.depth - 1.0f;
            if (!(d > 0)) continue;
            // These halos ignore intensity: a projection scale of 500 and a d of 100 give 2.08
            // pixels.
            drawHaloAt(p.x, p.y, d, std::max(projectionScale * 0.026f / d * 16.0f, 0.5f), colour);
        }
    }
    return true;
}
