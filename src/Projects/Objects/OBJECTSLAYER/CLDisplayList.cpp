/*
 * Turns the caller's roots and children into one depth-sorted list and draws ranges of it.
 * buildDisplayList walks both arrays once and passes active roots to addRoot, which projects,
 * culls and keys them; child copies and lights go into fixed arrays, effects are appended, and
 * sorting comes last. Root entries point at the caller's own records, which also receive the
 * screen position and chosen detail frame, so those arrays must stay alive until drawing is done.
 * findDepthRange turns a depth slice into indices for drawDisplayRange, which draws by kind and
 * puts the full frame back.
 */
#include "Projects/Objects/OBJECTSLAYER/CLDisplayList.h"

#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLAfterBurner.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLEventList.h"
#include "Projects/Objects/OBJECTSLAYER/CLGun.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLSprite.h"
#include "Projects/Objects/OBJECTSLAYER/CLTrails.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/crt.h"

namespace d3d = plat::d3d;

namespace {

constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/DisplayList";
constexpr float kRunwayKey = 60000.0f;
constexpr float kLightFrameKey = 59000.0f;
constexpr uint32_t kGunLightColour = 0xFFE6DC0Au;
// Shadows are cast only while the sun stands higher than about 44 degrees.
constexpr float kShadowSunLimit = 0.7f;
constexpr float kShadowAlphaScale = 800.0f;
// The shadow switch beside the shadow and highlight settings; no setting turns it on.
constexpr bool kShadowSwitch = false;

// Falls back to the global options as long as the device has none of its own.
const RenderOptions& options() { return CLDevice::options ? *CLDevice::options : theRenderOptions; }

bool cameraAttached(const DisplayObject& o) { return o.x < 15.0f && o.y < 15.0f; }

// Missing terrain and a failed height lookup both count as ground at height 0.
float groundHeight(CLTerrain* terrain, float x, float y) {
    float h = 0.0f;
    if (!terrain || !terrain->getHeight(x, y, &h, nullptr, nullptr, nullptr)) return 0.0f;
    return h;
}

// A model-axes point (x right, y up, z forward) placed by a device matrix, in world axes (x east,
// y north, z up).
void place(const d3d::Matrix& m, float x, float y, float z, float out[3]) {
    // The point is a row vector, with the translation in m[12] to m[14]. Device axes have y up, so
    // y and z change places on the way out.
    const float dx = x * m[0] + y * m[4] + z * m[8] + m[12];
    const float dy = x * m[1] + y * m[5] + z * m[9] + m[13];
    const float dz = x * m[2] + y * m[6] + z * m[10] + m[14];
    out[0] = dx, out[1] = dz, out[2] = dy;
}

}  // namespace

// One shadow record serves all objects. Its constant fields are set here, and projectShadow fills
// in the rest for each object.
CLDisplayList::CLDisplayList(CLObjectsLayer* layer) : _layer(layer) {
    _shadow.kind = 1;
    _shadow.objectId = kShadowId;
    _shadow.active = 1;
}

void CLDisplayList::setSunDirection(float x, float y, float z) { _sun[0] = x, _sun[1] = y, _sun[2] = z; }

int CLDisplayList::shadowAlpha() const {
    // The sun vector points down from the sun, so a high sun has z near -1. With z = -0.8 the
    // result is 0.1 * 800 = 80, and straight overhead it is about 240, which still fits the alpha
    // byte as long as the vector has unit length.
    const float b = -_sun[2] - kShadowSunLimit;
    return b < 0.0f ? 0 : int(b * kShadowAlphaScale);
}

void CLDisplayList::buildDisplayList(int rootCount, DisplayObject* roots, int childCount, DisplayObject* children,
                                     float sliceDepth) {
    _count = _childCount = _lightCount = 0;
    _shadowsDrawn = 0;
    if (!roots) rootCount = 0;
    if (!children) childCount = 0;
    // The cursor moves through the children only once and stops at the first one that does not
    // belong to the current root. A child whose root is not in the list would hold it there, and
    // later roots would get no children.
    int cursor = 0;
    bool stop = false;
    for (int i = 0; i < rootCount && !stop; ++i) {
        DisplayObject& o = roots[i];
        // The result is ignored: only stop ends the build. The loop below then skips the children
        // of roots that were inactive, culled or given up early, so the next root starts at its
        // own.
        if (o.active) addRoot(o, cursor, childCount, children, sliceDepth, stop);
        while (cursor < childCount && children[cursor].parentId == o.objectId) ++cursor;
    }
    if (CLEventList* events = _layer->events())
        _count += std::max(0, events->addEventsToDisplayList(_entries + _count, kMaxEntries - 1 - _count));
    // Events come before trails, so when room runs short it is the trail lights that are left out.
    if (options().objectLights) {
        if (CLEventList* events = _layer->events())
            _lightCount += std::max(0, events->addEventLights(_lights + _lightCount, kMaxLights - 1 - _lightCount));
        if (CLTrails* trails = _layer->trails())
            _lightCount += std::max(0, trails->addTrailLights(_lights + _lightCount, kMaxLights - 1 - _lightCount));
    }
    // The effects were appended behind the roots without regard to depth, so sorting has to wait
    // until they are in.
    sortDisplayList();
}

// Adds one entry, or logs and returns false at kRootLimit. Child ranges are usually not known yet;
// addRoot fills them in afterwards.
bool CLDisplayList::append(float key, DisplayObject* o, ModelFrame* main, int childStart, int childEnd) {
    if (_count >= kRootLimit) {
        logError(theErrorLog(), kSource, __LINE__, "Root display list clipped");
        return false;
    }
    _entries[_count++] = DisplayListEntry{key, o, main, childStart, childEnd};
    return true;
}

// Returns false when the root was dropped or only partly added, and sets stop only when the entry
// or child list is full. The cursor must stand at the root's first child, and it moves past the
// children only on the path that runs to the end.
bool CLDisplayList::addRoot(DisplayObject& o, int& cursor, int childCount, DisplayObject* children, float a,
                            bool& stop) {
    CLClumps* clumps = _layer->clumps();
    CLDeviceCamera* camera = _layer->camera();
    const RenderOptions& opt = options();
    const bool lightsOn = opt.objectLights != 0;
    auto* frame = static_cast<ModelFrame*>(o.object);
    // The frame pointer is looked up among the known frames before anything reads through it; the
    // size and flag accesses below depend on this.
    if (o.kind == 1 && (!clumps || !clumps->frameExists(frame))) {
        logError(theErrorLog(), kSource, __LINE__, "TG_GO_POLYGON Root object corrupt");
        return false;
    }
    if (o.kind == 2 && (!_layer->sprites() || !_layer->sprites()->isAnimation(static_cast<SpriteAnimation*>(o.object)))) {
        logError(theErrorLog(), kSource, __LINE__, "TG_GO_ANIMATION Root object corrupt");
        return false;
    }
    // Both kinds raise an event, which buildDisplayList picks up in the same build because effects
    // are added after the roots. Kind 6 is nothing more than that event, while kind 5 goes on to
    // get a light and an entry of its own.
    if (o.kind == 6 || o.kind == 5) {
        RenderEventRequest r;
        r.x = o.x, r.y = o.y, r.z = o.z;
        r.flags = o.kind == 6 ? 0x80004u : 0x2800u;
        r.scale = o.kind == 6 ? 5.0f : 10.0f;
        r.extent = o.kind == 6 ? 1.3f : 0.0f;
        if (CLEventList* events = _layer->events()) events->addEvent(r);
        if (o.kind == 6) return true;
        if (lightsOn) {
            if (_lightCount + 1 > kLightLimit) {
                logError(theErrorLog(), kSource, __LINE__, "Light list clipped");
                return false;
            }
            LightEntry& l = _lights[_lightCount++];
            l = LightEntry{};
            l.type = 7;
            // The light has no parent frame, so its local and world positions are the same.
            l.local[0] = l.world[0] = o.x, l.local[1] = l.world[1] = o.y, l.local[2] = l.world[2] = o.z;
            l.colour = 0xFFFFFFFFu;
            l.intensity = 80;
            l.owner = &o;
        }
    }
    if (!camera) return false;

    // Projection and culling.
    const bool forced = o.visible != 0;
    const float* off = _layer->worldOffset;
    float size = 0.0f;
    if (o.kind == 1) {
        const bool attached = cameraAttached(o);
        const float x = attached ? o.x : o.x + off[0], y = attached ? o.y : o.y + off[1];
        const float d = attached ? 0.1f : camera->getViewDepth(x, y, o.z);
        const float world = std::max({frame->sizeX, frame->sizeY, frame->sizeZ});
        _lastWorldSize = world;
        // Estimates the size on screen from the largest dimension. With a factor of 500, a 20 unit
        // frame at depth 1000 gives 500 * 20 * 0.7 / 1000 = 7. A depth near zero would blow up the
        // division, and the 1e9 cap keeps the later conversion to int in range.
        size = std::fabs(d) > 1e-6f ? camera->projectedSizeFactor() * world * 0.7f / std::fabs(d) : 1e9f;
        size = std::min(size, 1e9f);
        const ProjectedPoint p = camera->projectPointWithMargin(size, world, x, y, o.z);
        o.screenX = p.x, o.screenY = p.y, o.depth = attached ? 0.1f : p.depth;
        // Runways and camera-attached objects are drawn whatever the projection says.
        o.visible = forced || attached || (frame->flags & kFrameRunway) || p.visible;
    } else {
        const ProjectedPoint p = camera->projectPoint(o.x + off[0], o.y + off[1], o.z);
        o.screenX = p.x, o.screenY = p.y, o.depth = p.depth;
        o.visible = forced || p.visible;
    }
    // A culled root is a normal outcome, not an error. Its object pointer has not been touched
    // yet, so nothing needs putting back.
    if (!o.visible) return true;

    // The entry, with its frame for the size on screen.
    float key = o.depth;
    ModelFrame* main = nullptr;
    if (o.kind == 1) {
        main = frame;
        // Fixed keys put runways (60000) first and light frames (59000) next in the far to near
        // order, ahead of everything with a smaller depth.
        if (frame->flags & kFrameRunway) key = kRunwayKey;
        else if (frame->flags & kFrameLight) key = kLightFrameKey;
        ModelFrame* shown = frame;
        if (frame->flags & kFrameLight) {
            if (opt.monochrome) shown = frame->medium;
        } else if (int(size) < CLDevice::lodNearSize) {
            // The smallest size is tested first, so lodNearSize has to be the lower of the two
            // limits for the medium frame ever to be chosen.
            shown = frame->low;
            // Turns 1 into -1, which makes drawFrameEntry leave out the children of a low detail
            // frame. drawDisplayRange turns it back.
            o.childrenFlag = int16_t(-o.childrenFlag);
        } else if (int(size) < CLDevice::lodFarSize) {
            shown = frame->medium;
        }
        // The entry is still added with a null object. drawDisplayRange skips the drawing but
        // restores the main frame.
        if (!shown) logError(theErrorLog(), kSource, __LINE__, "decrease object's LOD - oli became NULL");
        o.object = shown;
    }
    const int first = _count;
    if (!append(key, &o, main, 0, 0)) {
        // No entry exists to restore the full frame during drawing, so it is put back here.
        o.object = main ? main : o.object;
        stop = true;
        return false;
    }
    // An object reaching across the slice depth is drawn in both slices.
    const float h = _lastWorldSize / 2.0f + 20.0f;
    // Takes half the world size plus 20 as reach. For a slice at 1000, a key of 990 and a size of
    // 60, the reach is 50 and the second entry gets key 1040, in the far slice; a key of 1010
    // would get 960, in the near one. The key never drops below 1.
    if (a > key - h && a <= key + h) {
        const float second = std::max(a <= key ? key - h : key + h, 1.0f);
        if (!append(second, &o, main, 0, 0)) {
            stop = true;
            return false;
        }
    }
    const int last = _count;

    // Children: frames and afterburners, then lights.
    const int childStart = _childCount;
    // Looks ahead without moving the cursor, since the children are walked twice.
    int end = cursor;
    while (end < childCount && children[end].parentId == o.objectId) ++end;
    int lights = 0;
    // Only frames and afterburners are copied in this pass and lights are just counted. That keeps
    // the range drawn by drawChildren unbroken, with the light children stored behind it.
    for (int c = cursor; c < end; ++c) {
        const int kind = children[c].kind;
        if (kind == 7 || kind == 8) {
            ++lights;
            continue;
        }
        if (kind != 1 && kind != 9) continue;
        if (_childCount >= kChildLimit) {
            logError(theErrorLog(), kSource, __LINE__, "Child display list clipped");
            stop = true;
            break;
        }
        _children[_childCount++] = children[c];
    }
    const int childEnd = _childCount;
    // Both entries of an object that spans two slices share one child range. This also runs when
    // the list was clipped, so the children that did fit are still drawn.
    for (int i = first; i < last; ++i) _entries[i].childStart = childStart, _entries[i].childEnd = childEnd;
    if (stop) return false;
    if (lights > 0) {
        // The run is taken whole or not at all: with 60 lights present, two more fit and three are
        // refused.
        if (_lightCount + lights >= kMaxLights - 1) {
            logError(theErrorLog(), kSource, __LINE__, "Light list clipped");
            return false;
        }
        if (_childCount + lights >= kMaxChildren - 1) {
            logError(theErrorLog(), kSource, __LINE__, "Child display list clipped");
            return false;
        }
        const int run = _childCount;
        for (int c = cursor; c < end; ++c)
            if (children[c].kind == 7 || children[c].kind == 8) _children[_childCount++] = children[c];
        if (!addLightRun(o, run, _childCount)) return false;
    }
    // A firing gun gets two light children made up on the spot, needing two free places in both
    // lists.
    if (o.kind == 1 && o.gunFiring && lightsOn) {
        if (_lightCount + 2 > kLightLimit) {
            logError(theErrorLog(), kSource, __LINE__, "Light list clipped");
            return false;
        }
        if (_childCount + 2 >= kMaxChildren - 1) {
            logError(theErrorLog(), kSource, __LINE__, "Child display list clipped");
            return false;
        }
        // The frame stores height second and the record stores it third, so the last two values
        // swap. A gun at (0, 2, 10) gives lights at (0, 11, 1) and (0, 11, 3).
        const float* g = main->gunPosition;
        const int run = _childCount;
        for (int side = -1; side <= 1; side += 2) {
            DisplayObject& l = _children[_childCount++];
            l = DisplayObject{};
            l.kind = 7;
            l.active = 1;
            l.colour = kGunLightColour;
            // A value from 15 to 19, drawn anew for each light in each build.
            l.gunFiring = uint8_t(15 + plat::crt::rand() % 5);
            l.parentId = o.objectId;
            l.x = g[0], l.y = g[2] + 1.0f, l.z = g[1] + float(side);
        }
        addLightRun(o, run, _childCount);
    }
    cursor = end;
    return true;
}

// Hands the child copies from first up to but not including end to the lights part and counts what
// it adds. Without a lights part this is a success with no lights.
bool CLDisplayList::addLightRun(const DisplayObject& root, int first, int end) {
    CLLights* lights = _layer->lights();
    if (!lights) return true;
    _lightCount += lights->addObjectLights(_lights + _lightCount, end - first, &root, _children + first, 0);
    return true;
}

// Far entries come first. Equal keys, such as those of two runways, end up in no particular order
// because std::sort is not stable.
void CLDisplayList::sortDisplayList() {
    std::sort(_entries, _entries + _count, [](const DisplayListEntry& a, const DisplayListEntry& b) {
        return a.key > b.key;
    });
}

// Needs the list sorted far to near. With keys 900, 500 and 100, the range 200 to 600 gives first
// = last = 1, while 600 to 800 gives first = 1 and last = 0, which drawDisplayRange treats as
// empty.
void CLDisplayList::findDepthRange(float near, float far, int& first, int& last) const {
    first = _count;
    for (int i = 0; i < _count; ++i)
        if (_entries[i].key < far) {
            first = i;
            break;
        }
    last = -1;
    for (int i = _count - 1; i >= 0; --i)
        if (_entries[i].key >= near) {
            last = i;
            break;
        }
}

void CLDisplayList::drawDisplayRange(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, _count - 1);
    for (int i = first; i <= last; ++i) {
        const DisplayListEntry& e = _entries[i];
        // The kind decides what type the record is cast to, so every record in the list must begin
        // with it.
        switch (kindOf(e)) {
            case 1: {
                auto& o = *static_cast<DisplayObject*>(e.object);
                if (o.visible && o.object) drawFrameEntry(e, o);
                if (o.childrenFlag == -1) o.childrenFlag = 1;
                // The record belongs to the caller, so the full frame is put back even if nothing
                // was drawn. Otherwise the next build would pick its detail levels starting from a
                // reduced frame.
                if (e.main) o.object = e.main;
                break;
            }
            case 2: {
                const auto& o = *static_cast<const DisplayObject*>(e.object);
                if (o.visible && _layer->sprites()) _layer->sprites()->drawAnimationObject(o);
                break;
            }
            case 3:
                if (_layer->events()) _layer->events()->drawEvent(e);
                break;
            case 4:
                if (_layer->gun()) _layer->gun()->drawBullet(*static_cast<const DisplayObject*>(e.object), false);
                break;
            case 5:
                if (_layer->gun()) _layer->gun()->drawFlare(*static_cast<const DisplayObject*>(e.object));
                break;
            default:
                break;
        }
    }
}

void CLDisplayList::drawFrameEntry(const DisplayListEntry& e, DisplayObject& o) {
    CLClumps* clumps = _layer->clumps();
    CLDeviceCamera* camera = _layer->camera();
    if (!clumps || !camera) return;
    const RenderOptions& opt = options();
    const float* off = _layer->worldOffset;
    const auto* frame = static_cast<const ModelFrame*>(o.object);
    // projectShadow rewrites the shared shadow record and the vertices of the shadow frame, so the
    // shadow must be drawn before the next object is projected.
    if (opt.shadows && !opt.monochrome && !kShadowSwitch && projectShadow(o)) {
        camera->setObjectWorldTransform(_shadow, true, off);
        clumps->drawFrame(_shadow);
        ++_shadowsDrawn;
    }
    const bool attached = cameraAttached(o);
    const bool light = (frame->flags & kFrameLight) != 0;
    // Works on a copy, so the height set for runways and lights does not end up in the caller's
    // record.
    DisplayObject placed = o;
    if (light || (frame->flags & kFrameRunway)) placed.z = clumps->groundLightLift(o, light);
    camera->setObjectWorldTransform(placed, !attached, off);
    if (light && !(frame->flags & kFrameLight2) && _layer->lights()) _layer->lights()->drawLightModel(placed);
    // The position comes from the transform set above, which is why the unlifted record can be
    // passed here.
    clumps->drawFrame(o);
    if (o.childrenFlag == 1) drawChildren(e, placed, !attached);
    // The flash is drawn in the frame's own axes, under its world transform.
    if (o.gunFiring && _layer->gun() && e.main) {
        const float* g = e.main->gunPosition;
        _layer->gun()->drawMuzzleFlash(g[0], g[1], g[2], e.main->scale > 0.0f ? e.main->scale : 1.0f);
    }
}

// Expects the root's world transform to be current and leaves it current again, which the muzzle
// flash drawn afterwards relies on.
void CLDisplayList::drawChildren(const DisplayListEntry& e, const DisplayObject& placed, bool applyOffset) {
    CLClumps* clumps = _layer->clumps();
    CLDeviceCamera* camera = _layer->camera();
    for (int c = e.childStart; c < e.childEnd; ++c) {
        DisplayObject& child = _children[c];
        if (!child.active || (child.kind != 1 && child.kind != 9)) continue;
        camera->multiplyObjectTransform(child);
        if (child.kind == 9) {
            const float scale = e.main && e.main->scale > 0.0f ? e.main->scale : 1.0f;
            if (_layer->afterBurner()) _layer->afterBurner()->renderAfterBurn(child, scale);
        } else if (child.object) {
            // Children are not projected themselves and take over the depth of their root.
            child.depth = placed.depth;
            clumps->drawFrame(child);
        }
        // The child's transform was multiplied onto the root's. Without this reset the next child
        // would be placed relative to this one.
        camera->setObjectWorldTransform(placed, applyOffset, _layer->worldOffset);
    }
}

// Flattens the object's vertices onto the terrain along the sun and stores them in its shadow
// frame. Returns false when the sun is too low, the frame has no shadow, or the shadow's centre is
// out of view.
bool CLDisplayList::projectShadow(const DisplayObject& o) {
    const float b = -_sun[2] - kShadowSunLimit;
    if (b < 0.0f) return false;
    const auto* frame = static_cast<const ModelFrame*>(o.object);
    if (!frame || !frame->shadow || !frame->shadowSource || frame->shadow->groups.empty()) return false;
    // Black, with the strength in the top byte: an alpha of 80 gives 0x50000000.
    const uint32_t colour = uint32_t(int(b * kShadowAlphaScale)) << 24;
    const float P[3] = {o.x, o.y, o.z};
    // A point far back along the sun's rays; together with P it defines the line that is cut with
    // the ground.
    const float Q[3] = {P[0] - 1e6f * _sun[0], P[1] - 1e6f * _sun[1], P[2] - 1e6f * _sun[2]};
    if (Q[2] == P[2]) return false;
    CLTerrain* terrain = _layer->terrain();
    const float g = groundHeight(terrain, P[0], P[1]);
    // The ground is taken as level at the height under the object. At 400 above it, with sun (0.6,
    // 0, -0.8), t is -400 / 800000 = -0.0005 and the centre moves by -0.0005 * -600000 = 300 in x.
    const float t = (g - P[2]) / (Q[2] - P[2]);
    const float cx = P[0] + t * (Q[0] - P[0]), cy = P[1] + t * (Q[1] - P[1]);
    const float cz = groundHeight(terrain, cx, cy);
    _shadow.object = frame->shadow;
    _shadow.x = cx, _shadow.y = cy, _shadow.z = cz;
    const float* off = _layer->worldOffset;
    const ProjectedPoint p = _layer->camera()->projectPoint(cx + off[0], cy + off[1], cz);
    _shadow.screenX = p.x, _shadow.screenY = p.y, _shadow.depth = p.depth;
    if (!p.visible) return false;
    _shadow.visible = 1;
    // Raises near shadows slightly above the terrain they lie on.
    const float lift = p.depth < 1500.0f ? 0.5f : 0.0f;

    // Each vertex of the opaque groups, in the order the shadow copy took them, is carried
    // along the sun onto the ground under it.
    const d3d::Matrix m = CLDeviceCamera::buildObjectMatrix(o, false, nullptr);
    std::vector<d3d::LVertex>& out = frame->shadow->groups[0].coloured;
    size_t n = 0, indices = 0;
    for (const FrameGroup& s : frame->shadowSource->groups) {
        if (s.translucent) continue;
        const size_t count = s.coloured.empty() ? s.lit.size() : s.coloured.size();
        // A group over the limits is skipped whole, and a later, smaller one may still fit.
        // Skipping has to match how the shadow copy was made, or vertices would land in the wrong
        // places.
        if (n + count > size_t(CLClumps::kShadowMaxVertices) ||
            indices + s.indices.size() > size_t(CLClumps::kShadowMaxIndices))
            continue;
        indices += s.indices.size();
        for (size_t i = 0; i < count && n < out.size(); ++i, ++n) {
            float w[3];
            if (s.coloured.empty()) place(m, s.lit[i].x, s.lit[i].y, s.lit[i].z, w);
            else place(m, s.coloured[i].x, s.coloured[i].y, s.coloured[i].z, w);
            // Follows the sun down to the height of the centre. A vertex 10 above it, with sun z =
            // -0.8, gives u = 12.5, so a sun x of 0.6 shifts it by 7.5.
            const float u = (cz - w[2]) / _sun[2];
            const float x = w[0] + u * _sun[0], y = w[1] + u * _sun[1];
            const float ground = groundHeight(terrain, x, y);
            d3d::LVertex& v = out[n];
            // Stored relative to the centre, with height in y, because the shadow record's
            // transform adds the centre back. Sampling the ground at each vertex lets the shadow
            // follow slopes.
            v.x = x - cx, v.y = ground - cz + lift, v.z = y - cy;
            v.diffuse = colour;
        }
    }
    return true;
}

// Passes on the current list, as lightListOff does. A build or clear() between the two would hand
// lightsOff a different list from the one switched on.
bool CLDisplayList::lightListOn() {
    CLLights* lights = _layer->lights();
    return !lights || lights->lightsOn(_lightCount, _lights);
}

bool CLDisplayList::lightListOff() {
    CLLights* lights = _layer->lights();
    return !lights || lights->lightsOff(_lightCount, _lights);
}

bool CLDisplayList::drawLightGlows() {
    CLLights* lights = _layer->lights();
    return !lights || lights->drawLightSprites(_lightCount, _lights);
}
