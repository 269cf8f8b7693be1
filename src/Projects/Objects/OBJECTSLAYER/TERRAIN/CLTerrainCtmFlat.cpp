// The flat terrain: what the CTM terrain draws while no database is open.
#include <cmath>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/TERRAIN/CLTerrainCtm.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace d3d = plat::d3d;

namespace {
constexpr const char* kFlatSource = "Projects/Objects/OBJECTSLAYER/TERRAIN/TerrainCtmFlat";
constexpr uint32_t kNoiseColour = 0xFF3F3F3Fu;
// Over the 10 km texture span this makes one noise tile 312.5 m wide.
constexpr float kNoiseRepeat = 32.0f;
}  // namespace

void CLTerrainCtm::loadFlatTextures() {
    std::string flat = "Terrain.bmp";
    CLTextureLoader::loadTexture(flat);
    CLTextureCache::releaseTexture(_flatTexture);
    _flatTexture = CLTextureCache::find(flat);
    if (!_flatTexture) logError(theErrorLog(), kFlatSource, __LINE__, "Failed to load terrain texture %s.", flat.c_str());
    // The device profile is consulted only once a device is loaded; until then the plain noise is
    // taken.
    std::string noise = CLDevice::deviceLoaded && CLDevice::profile.dualTexture == 1 ? "NoiseDual.tga" : "Noise.tga";
    CLTextureLoader::loadTexture(noise);
    CLTextureCache::releaseTexture(_noiseTexture);
    // A missing noise texture is not logged: renderFlat then leaves out its second pass.
    _noiseTexture = CLTextureCache::find(noise);
}

// Builds the fan afresh in the shared vertex scratch on each call, from the camera's ground
// footprint.
void CLTerrainCtm::renderFlat() {
    CLObjectsLayer* layer = CLObjectsLayer::current();
    d3d::Device* dev = CLDevice::device();
    if (!layer || !layer->camera() || !dev) return;
    const GroundFootprint* fp = layer->camera()->getGroundFootprint();
    if (!fp) return;
    const float plane = float(fp->planeHeight);
    // Texture coordinates follow the world, not the camera: the offset is taken modulo the span.
    const float ox = std::fmod(layer->worldOffset[0], kFlatTextureSpan);
    const float oz = std::fmod(layer->worldOffset[1], kFlatTextureSpan);
    int n = 0;
    auto add = [&](double x, double z) {
        d3d::LVertex& v = _vertices[n++];
        v.x = float(x), v.y = plane, v.z = float(z);
        v.diffuse = _colour;
        v.specular = 0xFF000000;
        // Dropping whole spans from the offset shifts the coordinate by whole repeats, which a
        // repeating picture does not show, and keeps the numbers small. With an offset of 23000,
        // ox is 3000 and x = 28000 gives u = 2.5.
        v.u = (v.x - ox) / kFlatTextureSpan;
        v.v = (v.z - oz) / kFlatTextureSpan;
    };
    // The centroid must come first: it is vertex 0, the hub that the triangles of the fan share.
    add(fp->centroidX, fp->centroidY);
    // A corner adds two points, one or none, and their order here is the order of the fan's rim.
    for (const GroundFootprint::Corner& c : fp->corners) {
        if (c.groundValid) add(c.groundX, c.groundY);
        if (c.edgeValid) add(c.edgeX, c.edgeY);
    }
    // Fewer than three points span no triangle.
    if (n < 3) return;
    for (int i = 0; i < n; ++i) _fan[i] = uint16_t(i);
    // Repeating the first rim point closes the fan. With n = 5 the indices are 0 1 2 3 4 1, six in
    // all, and the last triangle is 0, 4, 1.
    _fan[n] = 1;
    const uint32_t indexCount = uint32_t(n + 1);
    const bool blend = (CLDevice::options ? *CLDevice::options : theRenderOptions).terrainBlend != 0;
    layer->camera()->setIdentityWorld();
    CLTextureCache::setCurrentTexture(_flatTexture);
    // With blending on, the second Z flag stays off in this pass and is set for the noise pass,
    // which draws the same points on the same plane.
    CLDevice::setZStates(true, !blend);
    int32_t r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_LVERTEX, _vertices, uint32_t(n), _fan,
                                          indexCount, 0);
    if (r != plat::surf::D3D_OK) logDirect3DError(r, kFlatSource, __LINE__);
    // Adds the number of indices, not of triangles.
    CLDevice::primitiveCount += int(indexCount);
    if (!blend || !_noiseTexture) return;
    CLTextureCache::setCurrentTexture(_noiseTexture);
    CLDevice::setZStates(true, true);
    // Recolours and scales the vertices in place, so this must come after the first draw. Nothing
    // builds up over frames, as the next call writes colour and coordinates anew.
    for (int i = 0; i < n; ++i) {
        _vertices[i].diffuse = kNoiseColour;
        _vertices[i].u *= kNoiseRepeat;
        _vertices[i].v *= kNoiseRepeat;
    }
    r = dev->drawIndexedPrimitive(d3d::D3DPT_TRIANGLEFAN, d3d::D3DFVF_LVERTEX, _vertices, uint32_t(n), _fan, indexCount,
                                  0);
    if (r != plat::surf::D3D_OK) logDirect3DError(r, kFlatSource, __LINE__);
    CLDevice::primitiveCount += int(indexCount);
}
