// Drawing one frame of the display list: depth rules by kind, fill mode, textures, materials
// and the highlight colour.
#include <algorithm>
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace d3d = plat::d3d;

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/Clumps";
constexpr uint32_t kHighlight = 0xFF1EFA1Eu;
}  // namespace

// Angle in radians by which the camera looks down on the object, negative when the object is
// higher. A depth of 0 or less returns a right angle, which fails the shallow-view tests below.
// The clamp keeps asin from returning NaN when the height difference exceeds the depth.
float CLClumps::viewElevation(const DisplayObject& object) const {
    float cx = 0, cy = 0, cz = 0;
    if (_camera) _camera->getPosition(cx, cy, cz);
    const float d = object.depth;
    if (d <= 0.0f) return 1.5707964f;
    return std::asin(std::clamp((cz - object.z) / d, -1.0f, 1.0f));
}

float CLClumps::groundLightLift(const DisplayObject& object, bool light) const {
    const float d = object.depth;
    float lift;
    if (d >= 4200.0f && viewElevation(object) <= 0.11f) {
        const float c = light ? 1.1f : 0.7f;
        // The lift grows by 1 per 1000 of depth past 4200, up to 15: a light at 6200 is raised by
        // 1.1 + 2 = 3.1.
        lift = std::min(std::max(c, c + (d - 4200.0f) * 0.001f), 15.0f);
    } else {
        lift = light ? 0.9f : 0.4f;
    }
    return object.z + lift;
}

bool CLClumps::drawFrame(const DisplayObject& object) {
    d3d::Device* dev = device();
    auto* frame = static_cast<ModelFrame*>(object.object);
    if (!dev || !frame) return false;
    const RenderOptions& o = options ? *options : theRenderOptions;
    const bool z = o.zBuffer != 0;
    const bool light = (frame->flags & kFrameLight) != 0;
    if (frame->flags & kFrameShadow) {
        const bool on = object.depth <= 1500.0f && z;
        setZStates(on, on);
    } else if (light || (frame->flags & kFrameRunway)) {
        // The same limits as in groundLightLift, so lights and runways turn on the first Z state
        // only where that method gives its larger, distance-based lift.
        const bool far = object.depth >= 4200.0f && viewElevation(object) <= 0.11f;
        setZStates(far && z, false);
    } else {
        setZStates(z, z);
    }
    dev->setRenderState(d3d::D3DRENDERSTATE_FILLMODE, o.wireframe ? d3d::D3DFILL_WIREFRAME : frame->fillMode);
    bool ok = true;
    for (FrameGroup& g : frame->groups) {
        if (light) {
            CLTextureCache::setCurrentTexture(nullptr);
            // Light groups are plain coloured points, so they need neither material nor indices.
            if (g.coloured.empty()) continue;
            const int32_t r =
                dev->drawPrimitive(d3d::D3DPT_POINTLIST, d3d::D3DFVF_LVERTEX, g.coloured.data(), uint32_t(g.coloured.size()), 0);
            if (r != plat::surf::D3D_OK) {
                logDirect3DError(r, kSource, __LINE__);
                ok = false;
                break;
            }
            continue;
        }
        CLTextureCache::setCurrentTexture(g.texture);
        const bool unlit = frame->vertexFormat == d3d::D3DFVF_LVERTEX;
        if (!unlit) {
            MaterialEntry* m = o.monochrome ? _defaultMaterial : g.material;
            // currentMaterial mirrors the device state to save repeated calls; code that sets the
            // material elsewhere must update it too. A null material selects handle 0.
            if (m != CLTextureCache::currentMaterial) {
                dev->setLightState(d3d::D3DLIGHTSTATE_MATERIAL, m ? m->handle : 0);
                CLTextureCache::currentMaterial = m;
            }
        }
        // Groups larger than the scratch array keep their colours under the highlight.
        const bool highlight = unlit && o.monochrome && g.coloured.size() <= size_t(kScratchColours);
        if (highlight)
            for (size_t i = 0; i < g.coloured.size(); ++i) {
                // The frame's own vertices are overwritten, so their colours are saved here and
                // put back after the draw, even when that draw fails.
                _scratch[i] = g.coloured[i].diffuse;
                g.coloured[i].diffuse = kHighlight;
            }
        if (g.indexCount) {
            const int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLELIST, frame->vertexFormat, g.vertexData(),
                                                        g.vertexCount, g.indices.data(), g.indexCount, 0);
            if (r != plat::surf::D3D_OK) logDirect3DError(r, kSource, __LINE__);
        }
        if (highlight)
            for (size_t i = 0; i < g.coloured.size(); ++i) g.coloured[i].diffuse = _scratch[i];
        primitiveCount += g.indexCount;
    }
    // A frame may have set its own fill mode, so the general one is put back for whatever draws
    // next; the break above also leads here.
    dev->setRenderState(d3d::D3DRENDERSTATE_FILLMODE, o.wireframe ? d3d::D3DFILL_WIREFRAME : d3d::D3DFILL_SOLID);
    return ok;
}
