/*
 * Emulates a Direct3D-style device on top of a drawing backend that is either OpenGL or a
 * recorder. A caller obtains a Direct3D object, creates a device for a target surface, adds a
 * viewport with lights and makes it current, then sets states and draws between beginScene and
 * endScene. State setters only store values in the device's DrawState; a draw gathers that state,
 * the viewport, its lights and the material into one DrawCall and hands it to the backend. A
 * process-wide Script can replace the device and format lists or force named calls to fail, and
 * process-wide counters tally the work.
 */
#include "platform/video/d3d.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/video/backend.h"
#include "platform/video/gpu.h"
#include "platform/video/profile.h"

namespace plat::d3d {

namespace {

// A function-local static is built on first use, so the script can be reached even while other
// files' statics are being initialised.
Script& mutableScript() {
    static Script s;
    return s;
}

// Looks the call up by name in the scripted failures. An entry stops the caller early whatever
// value it holds, and result is left untouched when there is no entry, so callers read it only
// after true.
bool fails(const char* call, int32_t& result) {
    auto& f = mutableScript().failures;
    auto it = f.find(call);
    if (it == f.end()) return false;
    result = it->second;
    return true;
}

// Whether the recording device writes its lines down.
bool recording() { return plat::rec::logging(); }

// Starts at 1 because a Texture's own default id is 0. Ids are not reused when a texture dies, so
// recorded lines never give two textures the same number, as reused addresses could.
std::atomic<uint64_t> g_textureIds{1};

// The tag is XORed into all 16 bytes, so two different tags give GUIDs that differ in every byte,
// and the same tag gives the same GUID on each run.
Guid guidOf(uint8_t tag) {
    Guid g;
    for (int i = 0; i < 16; ++i) g.bytes[i] = uint8_t(0x5A ^ (i * 17) ^ tag);
    return g;
}

PrimCaps triangleCaps() {
    PrimCaps c;
    c.miscCaps = 0x7F;         // masking, culling modes
    c.rasterCaps = 0x000F07F7; // dither, fog, z test, mip-map LOD bias, ...
    c.zCmpCaps = D3DPCMPCAPS_ALL;
    c.srcBlendCaps = 0x1FFF;
    c.destBlendCaps = 0x1FFF;
    c.alphaCmpCaps = D3DPCMPCAPS_ALL;
    c.shadeCaps = 0x001FFFFF;
    c.textureCaps = 0x0000057F;
    c.textureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MIPNEAREST |
                          D3DPTFILTERCAPS_MIPLINEAR | D3DPTFILTERCAPS_LINEARMIPNEAREST |
                          D3DPTFILTERCAPS_LINEARMIPLINEAR;
    c.textureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_DECALALPHA |
                         D3DPTBLENDCAPS_MODULATEALPHA | D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_ADD;
    c.textureAddressCaps = 0x7;
    return c;
}

// The non-zero colorModel is what marks a description as applying; a default DeviceDesc leaves it
// 0. Devices put this record in either their hw or their sw slot.
DeviceDesc fullDesc() {
    DeviceDesc d;
    d.flags = 0x000FFFFF;
    d.colorModel = D3DCOLOR_RGB;
    d.devCaps = 0x0000FFFF;
    d.lineCaps = triangleCaps();
    d.triCaps = triangleCaps();
    d.renderBitDepth = surf::DDBD_16 | surf::DDBD_32;
    d.zBufferBitDepth = surf::DDBD_16 | surf::DDBD_24;
    d.stencilCaps = 0xFF;
    d.textureOpCaps = 0x00FFFFFF;
    d.maxTextureStages = 2;
    return d;
}

// Clamps each channel to 0..1 and rounds to the nearest byte, packing alpha highest: 0.5 becomes
// 127.5 + 0.5 = 128, so opaque mid-grey is 0xFF808080.
uint32_t argbOf(float r, float g, float b, float a) {
    auto c = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// A branch-free pass the compiler runs many indices a step.
uint16_t highestIndex(const uint16_t* indices, uint32_t count) {
    // An empty list also yields 0, which looks the same as a list of zeros, so the caller tests
    // the count first.
    uint16_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) highest = indices[i] > highest ? indices[i] : highest;
    return highest;
}

// Unpacks vertices of the given format into the one GVertex layout backends read, filling absent
// fields with defaults. The vertices must be tightly packed, with their fields in the order the
// walk below consumes them.
void widen(uint32_t fvf, const void* data, uint32_t count, std::vector<GVertex>& out) {
    out.resize(count);
    if (fvf == D3DFVF_LVERTEX) {
        // The lit vertex of the terrain and the cover, most of what is drawn: one straight copy
        // without the per-field tests of the general walk below.
        const LVertex* in = static_cast<const LVertex*>(data);
        GVertex* o = out.data();
        for (uint32_t i = 0; i < count; ++i) {
            LVertex v;
            // Copying through memcpy lets the caller's buffer have any alignment. The single
            // texture coordinate pair is then written to both sets, as the general walk does for
            // one-set formats.
            std::memcpy(&v, in + i, sizeof v);
            o[i] = GVertex{v.x, v.y, v.z, 1.0f, 0, 0, 0, v.diffuse, v.specular, v.u, v.v, v.u, v.v};
        }
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const bool rhw = (fvf & D3DFVF_XYZRHW) != 0;
    const bool normal = (fvf & D3DFVF_NORMAL) != 0;
    const bool reserved = (fvf & D3DFVF_RESERVED1) != 0;
    const bool diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    const bool specular = (fvf & D3DFVF_SPECULAR) != 0;
    // Bits 8 to 11 hold the number of texture coordinate sets: D3DFVF_TLVERTEX is 0x1C4, which
    // gives 1.
    const int texCount = (fvf >> 8) & 0xF;
    for (uint32_t i = 0; i < count; ++i) {
        GVertex& v = out[i];
        float f[4] = {0, 0, 0, 1};
        // Transformed vertices carry a fourth float, so p advances 16 bytes instead of 12. Every
        // present field must move p by its exact size, or all later fields and vertices are read
        // from the wrong place.
        std::memcpy(f, p, (rhw ? 4 : 3) * sizeof(float));
        p += (rhw ? 4 : 3) * sizeof(float);
        v.x = f[0], v.y = f[1], v.z = f[2], v.w = rhw ? f[3] : 1.0f;
        v.nx = v.ny = v.nz = 0;
        if (normal) {
            float n[3];
            std::memcpy(n, p, sizeof n);
            p += sizeof n;
            v.nx = n[0], v.ny = n[1], v.nz = n[2];
        }
        // The reserved word has no place in GVertex but still takes up 4 bytes of the input.
        if (reserved) p += 4;
        // Without colours in the format, a vertex is opaque white with a black specular, so
        // modulating a texture by the diffuse colour leaves the texture unchanged.
        v.diffuse = 0xFFFFFFFF;
        v.specular = 0xFF000000;
        if (diffuse) std::memcpy(&v.diffuse, p, 4), p += 4;
        if (specular) std::memcpy(&v.specular, p, 4), p += 4;
        v.u = v.v = 0;
        if (texCount > 0) {
            float uv[4];
            std::memcpy(uv, p, (texCount > 1 ? 4 : 2) * sizeof(float));
            v.u = uv[0], v.v = uv[1];
            // With one set, the second stage samples at the first set's coordinates.
            v.u2 = texCount > 1 ? uv[2] : uv[0];
            v.v2 = texCount > 1 ? uv[3] : uv[1];
            // Steps over all sets although at most two are kept: with three sets, p moves 24 bytes
            // while only 16 were read.
            p += size_t(texCount) * 2 * sizeof(float);
        } else {
            v.u2 = v.v2 = 0;
        }
    }
}

size_t vertexBytes(uint32_t fvf) {
    size_t n = (fvf & D3DFVF_XYZRHW) ? 16 : 12;
    if (fvf & D3DFVF_NORMAL) n += 12;
    if (fvf & D3DFVF_RESERVED1) n += 4;
    if (fvf & D3DFVF_DIFFUSE) n += 4;
    if (fvf & D3DFVF_SPECULAR) n += 4;
    n += size_t((fvf >> 8) & 0xF) * 8;
    return n;
}

}  // namespace

Script& script() { return mutableScript(); }
// Assigns into the same object, so a reference obtained from script() stays valid, though
// references to elements of its lists do not.
void resetScript() { mutableScript() = Script{}; }

Matrix identity() { return Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

DeviceEntry hardwareDevice() {
    DeviceEntry e;
    e.guid = guidOf(1);
    e.description = "OpenGL hardware rasteriser";
    e.name = "Direct3D HAL";
    e.hw = fullDesc();
    // The blank software description has colorModel 0. createDevice tells the two kinds of device
    // apart by whether hw.colorModel is non-zero.
    e.sw = DeviceDesc{};
    return e;
}

DeviceEntry softwareDevice() {
    DeviceEntry e;
    e.guid = guidOf(2);
    e.description = "RGB emulation";
    e.name = "RGB Emulation";
    e.hw = DeviceDesc{};
    e.sw = fullDesc();
    e.sw.maxTextureStages = 1;
    return e;
}

// Gives the name used in recorded lines. States without a case share one fallback text, so their
// lines differ only in the value.
const char* renderStateName(uint32_t s) {
    switch (s) {
        case D3DRENDERSTATE_TEXTUREADDRESS: return "TEXTUREADDRESS";
        case D3DRENDERSTATE_TEXTUREPERSPECTIVE: return "TEXTUREPERSPECTIVE";
        case D3DRENDERSTATE_ZENABLE: return "ZENABLE";
        case D3DRENDERSTATE_FILLMODE: return "FILLMODE";
        case D3DRENDERSTATE_SHADEMODE: return "SHADEMODE";
        case D3DRENDERSTATE_ZWRITEENABLE: return "ZWRITEENABLE";
        case D3DRENDERSTATE_ALPHATESTENABLE: return "ALPHATESTENABLE";
        case D3DRENDERSTATE_TEXTUREMAG: return "TEXTUREMAG";
        case D3DRENDERSTATE_TEXTUREMIN: return "TEXTUREMIN";
        case D3DRENDERSTATE_SRCBLEND: return "SRCBLEND";
        case D3DRENDERSTATE_DESTBLEND: return "DESTBLEND";
        case D3DRENDERSTATE_TEXTUREMAPBLEND: return "TEXTUREMAPBLEND";
        case D3DRENDERSTATE_CULLMODE: return "CULLMODE";
        case D3DRENDERSTATE_ZFUNC: return "ZFUNC";
        case D3DRENDERSTATE_ALPHAREF: return "ALPHAREF";
        case D3DRENDERSTATE_ALPHAFUNC: return "ALPHAFUNC";
        case D3DRENDERSTATE_DITHERENABLE: return "DITHERENABLE";
        case D3DRENDERSTATE_ALPHABLENDENABLE: return "ALPHABLENDENABLE";
        case D3DRENDERSTATE_FOGENABLE: return "FOGENABLE";
        case D3DRENDERSTATE_SPECULARENABLE: return "SPECULARENABLE";
        case D3DRENDERSTATE_FOGCOLOR: return "FOGCOLOR";
        case D3DRENDERSTATE_FOGTABLEMODE: return "FOGTABLEMODE";
        case D3DRENDERSTATE_FOGTABLESTART: return "FOGTABLESTART";
        case D3DRENDERSTATE_FOGTABLEEND: return "FOGTABLEEND";
        case D3DRENDERSTATE_COLORKEYENABLE: return "COLORKEYENABLE";
        case D3DRENDERSTATE_MIPMAPLODBIAS: return "MIPMAPLODBIAS";
        case D3DRENDERSTATE_ZBIAS: return "ZBIAS";
    }
    return "STATE";
}

namespace {
const char* lightStateName(uint32_t s) {
    switch (s) {
        case D3DLIGHTSTATE_MATERIAL: return "MATERIAL";
        case D3DLIGHTSTATE_AMBIENT: return "AMBIENT";
        case D3DLIGHTSTATE_COLORMODEL: return "COLORMODEL";
        case D3DLIGHTSTATE_FOGMODE: return "FOGMODE";
        case D3DLIGHTSTATE_FOGSTART: return "FOGSTART";
        case D3DLIGHTSTATE_FOGEND: return "FOGEND";
        case D3DLIGHTSTATE_FOGDENSITY: return "FOGDENSITY";
    }
    return "LIGHTSTATE";
}
const char* stageStateName(uint32_t s) {
    switch (s) {
        case D3DTSS_COLOROP: return "COLOROP";
        case D3DTSS_COLORARG1: return "COLORARG1";
        case D3DTSS_COLORARG2: return "COLORARG2";
        case D3DTSS_ALPHAOP: return "ALPHAOP";
        case D3DTSS_TEXCOORDINDEX: return "TEXCOORDINDEX";
        case D3DTSS_ADDRESS: return "ADDRESS";
        case D3DTSS_MAGFILTER: return "MAGFILTER";
        case D3DTSS_MINFILTER: return "MINFILTER";
        case D3DTSS_MIPFILTER: return "MIPFILTER";
        case D3DTSS_MIPMAPLODBIAS: return "MIPMAPLODBIAS";
    }
    return "STAGESTATE";
}
// Floating-point states travel as their bit pattern.
bool isFloatState(uint32_t s) { return s == D3DRENDERSTATE_MIPMAPLODBIAS || s == D3DRENDERSTATE_FOGTABLESTART || s == D3DRENDERSTATE_FOGTABLEEND; }
// Writes a state's value for the recording: the bits 0x3F000000 read "0.5" as a float and
// "0x3F000000" otherwise. The memcpy reinterprets the bits without breaking the aliasing rules.
std::string valueText(uint32_t v, bool asFloat) {
    char buf[48];
    if (asFloat) {
        float f;
        std::memcpy(&f, &v, 4);
        std::snprintf(buf, sizeof buf, "%g", double(f));
    } else {
        std::snprintf(buf, sizeof buf, "0x%08X", v);
    }
    return buf;
}
}  // namespace

// ---------------------------------------------------------------------------------------------

int32_t Light::setLight(const LightDesc& d) {
    // Viewports share the Light object and each draw reads its description afresh, so a change
    // shows in the next draw without adding the light again. Until _set is true, draws skip the
    // light.
    _desc = d;
    _set = true;
    return surf::D3D_OK;
}

int32_t Material::setMaterial(const MaterialDesc& d) {
    // Changes only this object's copy. Handles already given out keep the description they were
    // made from, so getHandle must be called again for a change to reach the device.
    _desc = d;
    return surf::D3D_OK;
}

int32_t Material::getHandle(Device& device, uint32_t& handle) {
    // Each call registers a snapshot under a new handle, even when the description has not
    // changed; _handle remembers just the latest.
    _handle = device.addMaterial(_desc);
    handle = _handle;
    return surf::D3D_OK;
}

int32_t Viewport::setViewport(const ViewportDesc& d) {
    // A zero width or height is accepted; only negative sizes are refused, and the old description
    // then stays in place.
    if (d.width < 0 || d.height < 0) return surf::DDERR_INVALIDPARAMS;
    _desc = d;
    _descSet = true;
    if (recording()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "viewport %d,%d %dx%d", d.x, d.y, d.width, d.height);
        plat::rec::record(buf);
    }
    return surf::D3D_OK;
}

int32_t Viewport::addLight(std::shared_ptr<Light> l) {
    if (!l) return surf::DDERR_INVALIDPARAMS;
    // Duplicates are not filtered: a point light added twice is lit twice, and deleteLight takes
    // out one entry per call.
    _lights.push_back(std::move(l));
    return surf::D3D_OK;
}

int32_t Viewport::deleteLight(Light* l) {
    // Compares addresses without dereferencing l, so null or an unknown pointer just ends in the
    // error. Erasing drops the viewport's share, which destroys the light if nobody else holds it.
    auto it = std::find_if(_lights.begin(), _lights.end(), [l](const auto& p) { return p.get() == l; });
    if (it == _lights.end()) return surf::DDERR_INVALIDPARAMS;
    _lights.erase(it);
    return surf::D3D_OK;
}

int32_t Viewport::setBackground(uint32_t h) {
    // The handle is not checked here. It is looked up at each clear, where an unknown one gives
    // colour 0.
    _background = h;
    return surf::D3D_OK;
}

// Needs a viewport that has been added to a device, but no open scene. Rectangles from the caller
// are passed on as they are, without clipping to the viewport.
int32_t Viewport::clear(const std::vector<ui::Rect>* rects, uint32_t flags) {
    if (!_device) return surf::D3DERR_VIEWPORTHASNODEVICE;
    int32_t r;
    if (fails("clear", r)) return r;
    std::vector<ui::Rect> rs;
    // The last two values are the far corner, not a size: a viewport at 10,20 of 640x480 gives
    // 10,20,650,500.
    if (rects) rs = *rects;
    else rs.push_back(ui::Rect{_desc.x, _desc.y, _desc.x + _desc.width, _desc.y + _desc.height});
    uint32_t colour = 0;
    if (const MaterialDesc* m = _device->material(_background))
        colour = argbOf(m->diffuse.r, m->diffuse.g, m->diffuse.b, m->diffuse.a);
    _device->clearRects(rs, flags, colour, 1.0f);
    return surf::D3D_OK;
}

Texture::Texture() = default;
Texture::~Texture() = default;

// Walks the mip chains of both surfaces in step, copying level by level until either chain ends.
// Each pair of levels must have equal sizes, since the copy does not scale; extra levels in the
// texture keep their old pixels.
int32_t Texture::load(Surface& source) {
    if (!_surface) return surf::DDERR_INVALIDOBJECT;
    Surface* from = &source;
    Surface* to = _surface.get();
    while (from && to) {
        if (from->width() != to->width() || from->height() != to->height()) return surf::DDERR_INVALIDPARAMS;
        // When a texture is loaded from its own surface the pixels are already in place, so the
        // copy is skipped while the version still rises.
        if (from != to) to->blt(nullptr, from, nullptr, 0);
        auto nf = from->attached(surf::DDSCAPS_MIPMAP);
        auto nt = to->attached(surf::DDSCAPS_MIPMAP);
        from = nf.get();
        to = nt.get();
    }
    uint32_t lo, hi;
    // A source without a colour key leaves whatever key the texture had.
    if (source.colorKey(lo, hi)) _surface->setColorKey(lo, hi);
    // Raised only once the whole walk has succeeded, so code that keeps a copy of the pixels can
    // compare version() and see that they have changed.
    ++_version;
    return surf::D3D_OK;
}

// ---------------------------------------------------------------------------------------------

Device::~Device() = default;

// Scenes do not nest. A scripted failure leaves _inScene as it was, so draws go on being refused.
int32_t Device::beginScene() {
    if (_inScene) return surf::D3DERR_SCENE_IN_SCENE;
    int32_t r;
    if (fails("beginScene", r)) return r;
    _inScene = true;
    if (recording()) plat::rec::record("beginScene");
    return surf::D3D_OK;
}

int32_t Device::endScene() {
    if (!_inScene) return surf::D3DERR_SCENE_NOT_IN_SCENE;
    int32_t r;
    if (fails("endScene", r)) return r;
    _inScene = false;
    if (recording()) plat::rec::record("endScene");
    return surf::D3D_OK;
}

// The range check protects the 64-entry array, and the value itself is stored unchecked. A
// scripted failure returns before anything is stored.
int32_t Device::setRenderState(RenderState s, uint32_t v) {
    if (s >= kRenderStateCount) return surf::DDERR_INVALIDPARAMS;
    int32_t r;
    if (fails("setRenderState", r)) return r;
    _state.rs[s] = v;
    // The render state's addressing is the first stage's own, whichever of the two names set it.
    if (s == D3DRENDERSTATE_TEXTUREADDRESS) _state.tss[0][D3DTSS_ADDRESS] = v;
    if (recording()) plat::rec::record(std::string("rs ") + renderStateName(s) + " " + valueText(v, isFloatState(s)));
    return surf::D3D_OK;
}

int32_t Device::getRenderState(RenderState s, uint32_t& v) const {
    if (s >= kRenderStateCount) return surf::DDERR_INVALIDPARAMS;
    v = _state.rs[s];
    return surf::D3D_OK;
}

int32_t Device::setLightState(LightState s, uint32_t v) {
    if (s >= kLightStateCount) return surf::DDERR_INVALIDPARAMS;
    int32_t r;
    if (fails("setLightState", r)) return r;
    _state.ls[s] = v;
    // These three light states hold floats as bit patterns, which matters only for how the
    // recorded line is written.
    const bool asFloat = s == D3DLIGHTSTATE_FOGSTART || s == D3DLIGHTSTATE_FOGEND || s == D3DLIGHTSTATE_FOGDENSITY;
    if (recording()) plat::rec::record(std::string("ls ") + lightStateName(s) + " " + valueText(v, asFloat));
    return surf::D3D_OK;
}

int32_t Device::getLightState(LightState s, uint32_t& v) const {
    if (s >= kLightStateCount) return surf::DDERR_INVALIDPARAMS;
    v = _state.ls[s];
    return surf::D3D_OK;
}

int32_t Device::setTextureStageState(uint32_t stage, TextureStageState s, uint32_t v) {
    // Two stages are accepted whatever maxTextureStages the device reports, because DrawState
    // holds two.
    if (stage > 1 || s >= kStageStateCount) return surf::DDERR_INVALIDPARAMS;
    _state.tss[stage][s] = v;
    // The other half of the link in setRenderState: stage 0 addressing and the render state must
    // stay equal, so a read through either name gives the last value set. Stage 1 has no
    // render-state twin.
    if (stage == 0 && s == D3DTSS_ADDRESS) _state.rs[D3DRENDERSTATE_TEXTUREADDRESS] = v;
    // A mip bias may arrive as an integer or as float bits, told apart by size for the recording:
    // 2 is written "0x00000002", while 0x3F000000 exceeds 0xFFFF and is written "0.5".
    if (recording())
        plat::rec::record("tss " + std::to_string(stage) + " " + stageStateName(s) + " " +
                          valueText(v, s == D3DTSS_MIPMAPLODBIAS && v > 0xFFFF));
    return surf::D3D_OK;
}

int32_t Device::getTextureStageState(uint32_t stage, TextureStageState s, uint32_t& v) const {
    if (stage > 1 || s >= kStageStateCount) return surf::DDERR_INVALIDPARAMS;
    v = _state.tss[stage][s];
    return surf::D3D_OK;
}

int32_t Device::setTransform(TransformType t, const Matrix& m) {
    switch (t) {
        case D3DTRANSFORMSTATE_WORLD: _state.world = m; break;
        case D3DTRANSFORMSTATE_VIEW: _state.view = m; break;
        case D3DTRANSFORMSTATE_PROJECTION: _state.projection = m; break;
        default: return surf::DDERR_INVALIDPARAMS;
    }
    // The line holds just the transform's number, so recordings do not show a change in the matrix
    // itself.
    if (recording()) plat::rec::record("transform " + std::to_string(t));
    return surf::D3D_OK;
}

int32_t Device::getTransform(TransformType t, Matrix& m) const {
    switch (t) {
        case D3DTRANSFORMSTATE_WORLD: m = _state.world; break;
        case D3DTRANSFORMSTATE_VIEW: m = _state.view; break;
        case D3DTRANSFORMSTATE_PROJECTION: m = _state.projection; break;
        default: return surf::DDERR_INVALIDPARAMS;
    }
    return surf::D3D_OK;
}

namespace {
// One set of counters serves all devices. The device code adds to it directly, and backends add
// their own figures through backendCounts().
DrawCounts gDrawCounts;
}

const DrawCounts& drawCounts() { return gDrawCounts; }
DrawCounts& backendCounts() { return gDrawCounts; }

int32_t Device::setTexture(uint32_t stage, Texture* t) {
    if (stage > 1) return surf::DDERR_INVALIDPARAMS;
    // Keeps a bare pointer, so the caller must keep the texture alive until it is unbound with
    // null or replaced. Saved states copy the same pointer and need it just as long.
    _state.texture[stage] = t;
    // Counts calls, including unbinding and setting the texture that is already bound.
    ++gDrawCounts.textureBinds;
    if (recording()) {
        std::string line = "texture " + std::to_string(stage);
        line += t ? ' ' + std::to_string(t->id()) : std::string(" none");
        plat::rec::record(line);
    }
    return surf::D3D_OK;
}

// Replaces render, light and stage states, transforms and texture pointers at once, without
// recorded lines or counted binds. The current viewport, its lights and the scene flag are not
// part of DrawState and stay as they are.
void Device::restoreState(const DrawState& s) { _state = s; }

int32_t Device::drawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags) {
    // Null indices select the unindexed path, so both kinds of draw share the same checks,
    // counters and the scripted failure named "drawPrimitive".
    return drawIndexedPrimitive(type, fvf, vertices, count, nullptr, 0, flags);
}

// Validates the call, fills a DrawCall from the device's current state and passes it to the
// backend. It needs an open scene and a current viewport; the flags are ignored.
int32_t Device::drawIndexedPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                     const uint16_t* indices, uint32_t indexCount, uint32_t) {
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return surf::D3DERR_INVALIDPRIMITIVETYPE;
    if (!(fvf & (D3DFVF_XYZ | D3DFVF_XYZRHW)) || !vertices) return surf::D3DERR_INVALIDVERTEXTYPE;
    if (!_inScene) return surf::D3DERR_SCENE_NOT_IN_SCENE;
    if (!_current) return surf::D3DERR_NOCURRENTVIEWPORT;
    // Counted before the scripted failure and the index check, so draws refused by either still
    // count here but add no triangles.
    ++gDrawCounts.draws;
    int32_t r;
    if (fails("drawPrimitive", r)) return r;
    (void)vertexBytes;
    // One call's buffers kept from draw to draw: a terrain block's vertices are megabytes, and
    // allocating them anew each draw had the heap grown and trimmed back every frame.
    static thread_local DrawCall c;
    // The DrawCall outlives this call and still holds the previous draw's values, so each field is
    // set or cleared here; a new field must be too, or it leaks into the next draw. Clearing the
    // vectors keeps their memory.
    c.type = type;
    c.fvf = fvf;
    c.state = &_state;
    c.viewport = _current->_desc;
    c.hasDirectional = false;
    c.directional = LightDesc{};
    c.points.clear();
    c.material = MaterialDesc{};
    c.indices.clear();
    for (const auto& l : _current->_lights) {
        if (!l->set()) continue;
        // The first directional light that has been set wins and later ones are dropped. Point
        // lights stop at 63, so a draw carries at most 64 lights, chosen in the order they were
        // added.
        if (l->desc().type == D3DLIGHT_DIRECTIONAL && !c.hasDirectional) {
            c.hasDirectional = true;
            c.directional = l->desc();
        } else if (l->desc().type == D3DLIGHT_POINT && c.points.size() < 63) {
            c.points.push_back(l->desc());
        }
    }
    // Handles start at 1, so the initial light state of 0 finds no material and the default one
    // set above stays.
    if (const MaterialDesc* m = material(_state.ls[D3DLIGHTSTATE_MATERIAL])) c.material = *m;
    // Checked before anything is widened, so a backend never gets an index past the vertices: with
    // 4 vertices, 3 is the highest allowed. A null or empty index list draws the vertices in
    // order.
    if (indices && indexCount && highestIndex(indices, indexCount) >= vertexCount) return surf::DDERR_INVALIDPARAMS;
    // The cover's and the terrain's buffers run to megabytes a frame: widened only for a
    // backend that reads them.
    if (_backend->readsVertices()) {
        widen(fvf, vertices, vertexCount, c.vertices);
        if (indices && indexCount) c.indices.assign(indices, indices + indexCount);
    } else {
        c.vertices.clear();
    }
    {
        const uint64_t n = indices && indexCount ? indexCount : vertexCount;
        // 36 list indices make 12 triangles and a 4-vertex strip makes 2. The n >= 3 test keeps
        // the unsigned n - 2 from wrapping round; points and lines add nothing.
        gDrawCounts.triangles += type == D3DPT_TRIANGLELIST ? n / 3 : (type == D3DPT_TRIANGLESTRIP || type == D3DPT_TRIANGLEFAN) && n >= 3 ? n - 2 : 0;
    }
    // Started after the widening, so backendNs covers only the backend's own work. The steady
    // clock is not moved by changes to the system time.
    const auto t0 = std::chrono::steady_clock::now();
    _backend->draw(*_target, c);
    gDrawCounts.backendNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    _target->markGpuNewer();
    return surf::D3D_OK;
}

int32_t Device::addViewport(std::shared_ptr<Viewport> v) {
    if (!v) return surf::DDERR_INVALIDPARAMS;
    // The device shares ownership of the viewport, which points back with a bare pointer. Adding
    // does not make it current; setCurrentViewport must follow before a draw.
    v->_device = this;
    _viewports.push_back(std::move(v));
    return surf::D3D_OK;
}

int32_t Device::deleteViewport(Viewport* v) {
    auto it = std::find_if(_viewports.begin(), _viewports.end(), [v](const auto& p) { return p.get() == v; });
    if (it == _viewports.end()) return surf::DDERR_INVALIDPARAMS;
    // Both pointers are cleared before the erase, which may destroy the viewport. If someone else
    // still holds it, its clear then reports that it has no device.
    if (_current == v) _current = nullptr;
    (*it)->_device = nullptr;
    _viewports.erase(it);
    return surf::D3D_OK;
}

int32_t Device::setCurrentViewport(Viewport* v) {
    // Accepts only viewports added to this device, so _current always points to one that
    // _viewports keeps alive.
    if (!v || v->_device != this) return surf::DDERR_INVALIDPARAMS;
    _current = v;
    return surf::D3D_OK;
}

int32_t Device::getCaps(DeviceDesc& hw, DeviceDesc& sw) const {
    hw = _entry.hw;
    sw = _entry.sw;
    return surf::D3D_OK;
}

int32_t Device::enumTextureFormats(const std::function<bool(const surf::PixelFormat&)>& each) const {
    int32_t r;
    if (fails("enumTextureFormats", r)) return r;
    const Script& sc = script();
    // The list is a copy, so a callback may change the script while it runs. An empty scripted
    // list means these four defaults, not a device without formats.
    const std::vector<surf::PixelFormat> formats =
        sc.textureFormats.empty()
            ? std::vector<surf::PixelFormat>{surf::format565(), surf::format555(), surf::format1555(), surf::format4444()}
            : sc.textureFormats;
    for (const surf::PixelFormat& f : formats)
        if (!each(f)) break;
    return surf::D3D_OK;
}

// Wraps the surface in a new Texture with a fresh id and shares its ownership. Querying one
// surface twice gives two textures with separate ids and versions over the same pixels.
int32_t queryTexture(std::shared_ptr<Surface> surface, std::shared_ptr<Texture>& out) {
    if (!surface) return surf::DDERR_INVALIDPARAMS;
    out = std::make_shared<Texture>();
    out->_surface = std::move(surface);
    out->_id = g_textureIds++;
    return surf::D3D_OK;
}

int32_t Device::createTexture(std::shared_ptr<Surface> surface, std::shared_ptr<Texture>& out) {
    return queryTexture(std::move(surface), out);
}

// Null for an unknown handle, including 0. The pointer stays valid when further materials are
// added, because std::map does not move its entries.
const MaterialDesc* Device::material(uint32_t handle) const {
    auto it = _materials.find(handle);
    return it == _materials.end() ? nullptr : &it->second;
}

uint32_t Device::addMaterial(const MaterialDesc& d) {
    const uint32_t h = _nextMaterial++;
    _materials[h] = d;
    return h;
}

void Device::clearRects(const std::vector<ui::Rect>& rects, uint32_t flags, uint32_t colour, float z) {
    _backend->clear(*_target, rects, flags, colour, z);
    // A depth-only clear leaves the colour pixels alone, so the target's GPU image is marked newer
    // only when colour was cleared.
    if (flags & D3DCLEAR_TARGET) _target->markGpuNewer();
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<Direct3D> Direct3D::fromDirectDraw(std::shared_ptr<surf::DirectDraw> dd, int32_t& result) {
    // The script can make the whole interface appear missing, which gives the same answer as a
    // null DirectDraw.
    if (!dd || mutableScript().direct3DMissing) {
        result = surf::E_NOINTERFACE_;
        return nullptr;
    }
    result = surf::D3D_OK;
    // The constructor is private, so std::make_shared cannot reach it.
    auto d = std::shared_ptr<Direct3D>(new Direct3D);
    d->_dd = std::move(dd);
    return d;
}

int32_t Direct3D::enumDevices(const DeviceCallback& each) const {
    int32_t r;
    if (fails("enumDevices", r)) return r;
    const auto& scripted = mutableScript().devices;
    // Scripted devices replace the built-in pair entirely. Returning false from the callback ends
    // the listing early and still counts as success.
    const std::vector<DeviceEntry> list = scripted.empty() ? std::vector<DeviceEntry>{softwareDevice(), hardwareDevice()} : scripted;
    for (const DeviceEntry& e : list)
        if (!each(e.guid, e.description, e.name, e.hw, e.sw)) break;
    return surf::D3D_OK;
}

// The device GUID is ignored: all devices offer the same depth formats.
int32_t Direct3D::enumZBufferFormats(const Guid&, const std::function<bool(const surf::PixelFormat&)>& each) const {
    const auto& scripted = mutableScript().zFormats;
    const std::vector<surf::PixelFormat> list = scripted.empty() ? std::vector<surf::PixelFormat>{surf::formatZ(16), surf::formatZ(24)} : scripted;
    for (const auto& f : list)
        if (!each(f)) break;
    return surf::D3D_OK;
}

int32_t Direct3D::createDevice(const Guid& guid, std::shared_ptr<Surface> target, std::shared_ptr<Device>& out) {
    int32_t r;
    if (fails("createDevice", r)) return r;
    // The target must have been created with the 3D-device capability.
    if (!target || !(target->desc().caps & surf::DDSCAPS_3DDEVICE)) return surf::D3DERR_INVALID_DEVICE;
    bool found = false;
    DeviceEntry entry;
    // Searches through enumDevices, so only listed devices, scripted ones included, can be
    // created, and the first match wins. A scripted enumDevices failure leaves found false and
    // surfaces here as an invalid device.
    enumDevices([&](const Guid& g, const std::string& desc, const std::string& name, const DeviceDesc& hw, const DeviceDesc& sw) {
        if (!(g == guid)) return true;
        entry.guid = g, entry.description = desc, entry.name = name, entry.hw = hw, entry.sw = sw;
        found = true;
        return false;
    });
    if (!found) return surf::D3DERR_INVALID_DEVICE;
    auto d = std::shared_ptr<Device>(new Device);
    d->_target = std::move(target);
    d->_entry = entry;
    d->_hardware = entry.hw.colorModel != 0;
    // The recorder also stands in when the target has no GPU image for OpenGL to draw into. The
    // target must already be stored in d, since the parameter was moved from.
    if (plat::rec::enabled() || !d->_target->gpu()) d->_backend = makeRecordingBackend();
    else d->_backend = makeGlBackend();
    // The platform's initial states.
    d->_state.rs[D3DRENDERSTATE_ZENABLE] = 1;
    d->_state.rs[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    d->_state.rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    d->_state.rs[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    d->_state.rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    d->_state.rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    d->_state.rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    d->_state.rs[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    d->_state.rs[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_MODULATE;
    d->_state.rs[D3DRENDERSTATE_TEXTUREMAG] = D3DFILTER_NEAREST;
    d->_state.rs[D3DRENDERSTATE_TEXTUREMIN] = D3DFILTER_NEAREST;
    d->_state.rs[D3DRENDERSTATE_TEXTUREADDRESS] = D3DTADDRESS_WRAP;
    d->_state.rs[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    d->_state.ls[D3DLIGHTSTATE_FOGMODE] = D3DFOG_NONE;
    for (auto& st : d->_state.tss) {
        st[D3DTSS_COLOROP] = D3DTOP_DISABLE;
        st[D3DTSS_ALPHAOP] = D3DTOP_DISABLE;
        st[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        st[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        st[D3DTSS_MINFILTER] = D3DTFN_POINT;
        st[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
    // Only the first stage's colour starts enabled; its alpha operation and the whole second stage
    // stay disabled.
    d->_state.tss[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    if (recording()) plat::rec::record("createDevice " + entry.name);
    out = d;
    return surf::D3D_OK;
}

// A new light has no effect until setLight fills it and a viewport holds it.
int32_t Direct3D::createLight(std::shared_ptr<Light>& out) {
    int32_t r;
    if (fails("createLight", r)) return r;
    out = std::make_shared<Light>();
    return surf::D3D_OK;
}

int32_t Direct3D::createMaterial(std::shared_ptr<Material>& out) {
    int32_t r;
    if (fails("createMaterial", r)) return r;
    out = std::make_shared<Material>();
    return surf::D3D_OK;
}

// The viewport belongs to no device yet, so clear fails until addViewport has linked it.
int32_t Direct3D::createViewport(std::shared_ptr<Viewport>& out) {
    int32_t r;
    if (fails("createViewport", r)) return r;
    out = std::make_shared<Viewport>();
    return surf::D3D_OK;
}

}  // namespace plat::d3d
