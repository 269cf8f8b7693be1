// The solid pieces of the render events: the polygons of an exploding frame thrown apart, and
// small tumbling debris triangles.
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/RenderOptions.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/EventPolygonal";

// Falls back to the global options while the device has none set, so callers get a usable
// reference either way.
const RenderOptions& opts() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

// Both ends are included: randomIn(-1, 1) takes a remainder by 3 and yields -1, 0 or 1. high must
// not be below low, since high = low - 1 would divide by zero.
int randomIn(int low, int high) { return low + plat::crt::rand() % (high - low + 1); }

// A world placement: translation (x, y horizontal, z height) and the three angles.
d3d::Matrix placement(float x, float y, float z, float a1, float a2, float a3, const float* offset) {
    DisplayObject o;
    o.x = x, o.y = y, o.z = z;
    o.pitch = a1, o.heading = a2, o.roll = a3;
    return CLDeviceCamera::buildObjectMatrix(o, offset != nullptr, offset);
}

// A model-axes point turned by a placement's rotation.
void rotate(const d3d::Matrix& m, const float p[3], float out[3]) {
    // Row-vector product with the upper 3x3 part. The translation in elements 12 to 14 is left
    // out, so the result stays relative to the model's origin.
    for (int j = 0; j < 3; ++j) out[j] = p[0] * m[j] + p[1] * m[4 + j] + p[2] * m[8 + j];
}

}  // namespace

// Makes one piece per cluster, group by group. drawPolygonalExplosion walks the clusters in the
// same order and pairs them with pieces by index alone, so the loop order and bounds of the two
// methods must change together.
void CLEventList::preparePolygonalExplosion(RenderEvent& e) {
    if (!e.object) return;
    // The height component below subtracts this value, so -5 throws ground pieces upward.
    if (e.flags & TG_EV_GROUND) e.velocity[2] = -5.0f;
    if (!_frames || !_frames->frameExists(e.object)) {
        logError(theErrorLog(), kSource, __LINE__, "Object to preparePolygonalExplosion corrupt.");
        e.flags &= ~uint32_t(TG_EV_POLYGONAL_EXPLOSION);
        return;
    }
    const ModelFrame& frame = *e.object;
    const d3d::Matrix m = placement(0, 0, 0, -e.orientation[0], -e.orientation[1], e.orientation[2], nullptr);
    // Counted with the same bounds as the filling loop, so i cannot run past the allocated pieces.
    size_t n = 0;
    for (size_t g = 0; g < frame.groups.size() && g < size_t(kFrameMaxGroups); ++g) n += frame.clusters[g].size();
    if (!allocate(e.pieces, n)) {
        e.flags &= ~uint32_t(TG_EV_POLYGONAL_EXPLOSION);
        return;
    }
    size_t i = 0;
    for (size_t g = 0; g < frame.groups.size() && g < size_t(kFrameMaxGroups); ++g)
        for (const FrameCluster& c : frame.clusters[g]) {
            EventPiece& p = e.pieces[i++];
            float r[3];
            rotate(m, c.centre, r);
            // Each axis draws its own factor of 0.5, 1 or 1.5. With e.velocity[0] = 10, r[0] = 2,
            // scale 1 and k1 = 1 the piece gets 1.5 * 12 = 18. Because r is added in, clusters
            // further from the origin are thrown harder.
            const int k1 = randomIn(-1, 1), k2 = randomIn(-1, 1), k3 = randomIn(-1, 1);
            p.velocity[0] = (1.0f + k1 / 2.0f) * (e.velocity[0] + r[0]) * e.scale;
            p.velocity[1] = (1.0f + k2 / 2.0f) * (r[1] - e.velocity[2]) * e.scale;
            p.velocity[2] = (1.0f + k3 / 2.0f) * (r[2] + e.velocity[1]) * e.scale;
            // Pieces keep height in element 1 and the event's y in element 2, so the two swap here
            // and swap back where the draw calls placement.
            p.position[0] = r[0] + e.x, p.position[1] = r[1] + e.z, p.position[2] = r[2] + e.y;
            for (float& s : p.spin) s = float(randomIn(-32, 31)) * 0.09f;
            // Between 0.5 and 0.995 of the event's lifetime: a lifetime of 4 gives 2 to 3.98.
            p.life = (1.0f + float(randomIn(0, 99)) * 0.01f) * e.lifetime * 0.5f;
            p.delay = (e.flags & TG_EV_PIECES_AT_ONCE) ? 0.0f : float(randomIn(0, 99)) * 0.003f;
            // Marks the larger clusters, which are the ones the draw lets smoke or catch fire.
            p.burning = c.vertexCount > 6;
            p.landed = 0;
        }
}

void CLEventList::drawPolygonalExplosion(RenderEvent& e) {
    d3d::Device* dev = device();
    if (!e.object || e.pieces.empty() || !dev || !_frames || !_frames->frameExists(e.object)) return;
    const RenderOptions& o = opts();
    setZStates(o.zBuffer != 0, o.zBuffer != 0);
    const ModelFrame& frame = *e.object;
    const float* o3 = e.orientation;
    const AnimAssociation* smoke = slot(2);
    const AnimAssociation* fire = slot(0);
    size_t i = 0;
    for (size_t g = 0; g < frame.groups.size() && g < size_t(kFrameMaxGroups); ++g) {
        const FrameGroup& group = frame.groups[g];
        MaterialEntry* material = o.monochrome ? _frames->defaultMaterial() : group.material;
        // The cached material is shared with other drawing code, so it has to be updated together
        // with the light state or a later comparison would skip a needed change.
        if (material != CLTextureCache::currentMaterial) {
            dev->setLightState(d3d::D3DLIGHTSTATE_MATERIAL, material ? material->handle : 0);
            CLTextureCache::currentMaterial = material;
        }
        CLTextureCache::setCurrentTexture(group.texture);
        for (const FrameCluster& c : frame.clusters[g]) {
            if (i >= e.pieces.size()) return;
            EventPiece& p = e.pieces[i++];
            const float u = e.age - p.delay;
            // Skips pieces still waiting for their delay and those whose life is over.
            if (!(u > 0.0f && u < p.life)) continue;
            // Height gained under a constant pull of 30: a vertical speed of 15 peaks at u = 0.5
            // with 7.5 - 3.75 = 3.75 and is back at the start height at u = 1.
            const float d = u * p.velocity[1] - 15.0f * u * u;
            float t[3] = {u * p.velocity[0] + p.position[0], d + p.position[1], u * p.velocity[2] + p.position[2]};
            if (e.flags & TG_EV_PIECES_LAND) {
                // Once landed, position holds the resting place instead of the starting point, so
                // this test must come first; otherwise the flight path would be added to it again.
                if (p.landed) {
                    t[0] = p.position[0], t[1] = p.position[1], t[2] = p.position[2];
                } else if (d + p.position[1] < e.z - 0.5f) {
                    p.position[0] = t[0], p.position[1] = t[1], p.position[2] = t[2];
                    p.landed = 1;
                    p.landingTime = u;
                }
            }
            // A landed piece keeps the angle it had on landing, while u itself runs on against its
            // life.
            const float a = p.landed ? p.landingTime : u;
            // The orientation enters with the same signs as in preparePolygonalExplosion, so a
            // piece starts in the pose its velocity was worked out for and tumbles from there.
            const d3d::Matrix m = placement(t[0], t[2], t[1], p.spin[0] * a - o3[0], p.spin[1] * a - o3[1],
                                            p.spin[2] * a + o3[2], _offset);
            dev->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, m);
            if (!c.vertices.empty() && !c.indices.empty()) {
                const int32_t r =
                    dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_VERTEX, c.vertices.data(),
                                              uint32_t(c.vertices.size()), c.indices.data(), c.indexCount, 0);
                if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
                primitiveCount += c.indexCount;
            }
            if (!p.burning || p.landed) continue;
            // Puffs are added on every fourth draw of the event, which limits the number of child
            // events.
            if ((e.flags & TG_EV_EXPLOSION_SMOKE_TRAIL) && smoke && smoke->animation && e.drawCount % 4 == 0)
                addChild(TG_EV_SMOKE_PUFF, t[0], t[2], t[1], 0.0f, smoke->time);
            if ((e.flags & TG_EV_BURNING_PIECES) && fire && fire->animation && (plat::crt::rand() & 31) == 0) {
                addChild(TG_EV_FIRE, p.position[0], p.position[2], p.position[1], 1.0f, fire->time);
                // No u can be above 0 and below -1, so the piece is not drawn again once the fire
                // replaces it.
                p.life = -1.0f;
            }
        }
    }
}

void CLEventList::preparePolygonalDebris(RenderEvent& e) {
    const size_t n = (e.flags & TG_EV_LARGE_DEBRIS) ? 30 : 10;
    if (!allocate(e.pieces, n)) {
        logError(theErrorLog(), kSource, __LINE__, "preparePolygonalDebris malloc fail");
        e.flags &= ~uint32_t(TG_EV_POLYGONAL_DEBRIS);
        return;
    }
    for (EventPiece& p : e.pieces) {
        p.position[0] = e.x, p.position[1] = e.z, p.position[2] = e.y;
        for (float& v : p.velocity) v = float(randomIn(-7, 7)) * e.scale;
        // Keeps the third spin draw for the delay: 25 gives 0.25, 31 wraps round to 0.01, and -17
        // gives -0.17, which puts the piece 0.17 into its flight at age 0.
        int last = 0;
        for (float& s : p.spin) {
            last = randomIn(-32, 32);
            s = float(last) * 0.1f;
        }
        p.life = 3.0f;
        // The remainder keeps the sign of the draw: a negative spin starts at once.
        p.delay = float(last % 30) * 0.01f;
    }
}

void CLEventList::drawPolygonalDebris(RenderEvent& e) {
    d3d::Device* dev = device();
    if (e.pieces.empty() || !dev) return;
    const RenderOptions& o = opts();
    setZStates(o.zBuffer != 0, o.zBuffer != 0);
    const bool large = (e.flags & TG_EV_LARGE_DEBRIS) != 0;
    TextureCacheEntry* texture = nullptr;
    if (large)
        if (SpriteAnimation* a = slotAnimation(12)) texture = a->frames[0];
    CLTextureCache::setCurrentTexture(texture);
    const bool night = o.monochrome != 0;
    const uint32_t small[3] = {0xFF464646u, 0xFF141414u, 0xFF2D2D2Du};
    const uint32_t smallNight[3] = {0xFF004600u, 0xFF001400u, 0xFF002D00u};
    // One triangle is shared by all debris events, so its colours are set again for each event
    // before drawing. Large pieces get a uniform shade, small ones a different shade per corner.
    for (int i = 0; i < 3; ++i)
        _piece[i].diffuse = large ? (night ? 0xFF00DC00u : 0xFFDCDCDCu) : (night ? smallNight[i] : small[i]);
    const float* o3 = e.orientation;
    for (const EventPiece& p : e.pieces) {
        const float f = e.age - p.delay;
        if (!(f > 0.0f && f < 3.0f)) continue;
        // Same fall of 15 f² as in drawPolygonalExplosion, here written straight into the height
        // argument.
        const d3d::Matrix m =
            placement(f * p.velocity[0] + p.position[0], f * p.velocity[2] + p.position[2],
                      f * p.velocity[1] + p.position[1] - 15.0f * f * f, p.spin[0] * f - o3[0], p.spin[1] * f - o3[1],
                      p.spin[2] * f + o3[2], _offset);
        int32_t r = dev->setTransform(d3d::D3DTRANSFORMSTATE_WORLD, m);
        if (r == plat::surf::D3D_OK)
            r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, d3d::D3DFVF_LVERTEX, _piece, 3, _pieceIndices, 6, 0);
        // Gives up on the remaining pieces, so a failing device logs one line per event and draw
        // instead of up to 30.
        if (r != plat::surf::D3D_OK) {
            logDirect3DError(r, kSource, __LINE__);
            return;
        }
        primitiveCount += 6;
    }
}
