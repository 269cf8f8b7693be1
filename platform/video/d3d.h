#pragma once
// The 3D device in the manner the renderer expects: devices with fixed capability records,
// viewports, one directional light and point lights, materials, transforms, render states,
// textures and draws of the usual vertex formats. On the desktop and headless it renders with
// OpenGL 3.3 into the target surface's GPU image; under the test profile a recording device
// writes every state, draw and present as a line of text and answers scripted read-backs.
// State, format and flag numbers keep the platform's published values.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/video/surf.h"

namespace plat::d3d {

using surf::Guid;
using surf::Surface;

// Vertex formats.
constexpr uint32_t D3DFVF_XYZ = 0x002, D3DFVF_XYZRHW = 0x004, D3DFVF_NORMAL = 0x010, D3DFVF_RESERVED1 = 0x020,
                   D3DFVF_DIFFUSE = 0x040, D3DFVF_SPECULAR = 0x080, D3DFVF_TEX1 = 0x100, D3DFVF_TEX2 = 0x200;
constexpr uint32_t D3DFVF_VERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr uint32_t D3DFVF_LVERTEX = D3DFVF_XYZ | D3DFVF_RESERVED1 | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
constexpr uint32_t D3DFVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

struct Vertex { float x, y, z, nx, ny, nz, u, v; };
struct LVertex { float x, y, z; uint32_t reserved, diffuse, specular; float u, v; };
struct TLVertex { float sx, sy, sz, rhw; uint32_t diffuse, specular; float u, v; };

enum PrimitiveType : uint32_t {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4, D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6
};

enum RenderState : uint32_t {
    D3DRENDERSTATE_TEXTUREADDRESS = 3, D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4, D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_FILLMODE = 8, D3DRENDERSTATE_SHADEMODE = 9, D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_ALPHATESTENABLE = 15, D3DRENDERSTATE_TEXTUREMAG = 17, D3DRENDERSTATE_TEXTUREMIN = 18,
    D3DRENDERSTATE_SRCBLEND = 19, D3DRENDERSTATE_DESTBLEND = 20, D3DRENDERSTATE_TEXTUREMAPBLEND = 21,
    D3DRENDERSTATE_CULLMODE = 22, D3DRENDERSTATE_ZFUNC = 23, D3DRENDERSTATE_ALPHAREF = 24,
    D3DRENDERSTATE_ALPHAFUNC = 25, D3DRENDERSTATE_DITHERENABLE = 26, D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28, D3DRENDERSTATE_SPECULARENABLE = 29, D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_FOGTABLEMODE = 35, D3DRENDERSTATE_FOGTABLESTART = 36, D3DRENDERSTATE_FOGTABLEEND = 37,
    D3DRENDERSTATE_COLORKEYENABLE = 41, D3DRENDERSTATE_MIPMAPLODBIAS = 46,
    // Signed: a positive bias draws a polygon nearer than its depth, a negative one farther.
    D3DRENDERSTATE_ZBIAS = 47, kRenderStateCount = 64
};
enum LightState : uint32_t {
    D3DLIGHTSTATE_MATERIAL = 1, D3DLIGHTSTATE_AMBIENT = 2, D3DLIGHTSTATE_COLORMODEL = 3, D3DLIGHTSTATE_FOGMODE = 4,
    D3DLIGHTSTATE_FOGSTART = 5, D3DLIGHTSTATE_FOGEND = 6, D3DLIGHTSTATE_FOGDENSITY = 7, kLightStateCount = 9
};
enum TextureStageState : uint32_t {
    D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4, D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6, D3DTSS_TEXCOORDINDEX = 11, D3DTSS_ADDRESS = 12, D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17, D3DTSS_MIPFILTER = 18, D3DTSS_MIPMAPLODBIAS = 19, kStageStateCount = 24
};
enum TransformType : uint32_t { D3DTRANSFORMSTATE_WORLD = 1, D3DTRANSFORMSTATE_VIEW = 2, D3DTRANSFORMSTATE_PROJECTION = 3 };

// State values.
constexpr uint32_t D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_MODULATE = 4, D3DTOP_ADDSIGNED = 8;
constexpr uint32_t D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2;
constexpr uint32_t D3DTFP_NONE = 1, D3DTFP_POINT = 2, D3DTFP_LINEAR = 3;
constexpr uint32_t D3DTFG_POINT = 1, D3DTFG_LINEAR = 2, D3DTFN_POINT = 1, D3DTFN_LINEAR = 2;
constexpr uint32_t D3DFILTER_NEAREST = 1, D3DFILTER_LINEAR = 2, D3DFILTER_MIPNEAREST = 3, D3DFILTER_MIPLINEAR = 4,
                   D3DFILTER_LINEARMIPNEAREST = 5, D3DFILTER_LINEARMIPLINEAR = 6;
constexpr uint32_t D3DTADDRESS_WRAP = 1, D3DTADDRESS_MIRROR = 2, D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DFILL_POINT = 1, D3DFILL_WIREFRAME = 2, D3DFILL_SOLID = 3;
constexpr uint32_t D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2;
constexpr uint32_t D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4, D3DCMP_GREATER = 5,
                   D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8;
constexpr uint32_t D3DBLEND_ZERO = 1, D3DBLEND_ONE = 2, D3DBLEND_SRCCOLOR = 3, D3DBLEND_INVSRCCOLOR = 4,
                   D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6;
constexpr uint32_t D3DTBLEND_DECAL = 1, D3DTBLEND_MODULATE = 2, D3DTBLEND_DECALALPHA = 3,
                   D3DTBLEND_MODULATEALPHA = 4, D3DTBLEND_COPY = 7, D3DTBLEND_ADD = 8;
constexpr uint32_t D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3;
constexpr uint32_t D3DFOG_NONE = 0, D3DFOG_LINEAR = 3;
constexpr uint32_t D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2;
constexpr uint32_t D3DLIGHT_POINT = 1, D3DLIGHT_DIRECTIONAL = 3;
constexpr uint32_t D3DCOLOR_MONO = 1, D3DCOLOR_RGB = 2;
// Capability bits.
constexpr uint32_t D3DPTFILTERCAPS_NEAREST = 0x1, D3DPTFILTERCAPS_LINEAR = 0x2, D3DPTFILTERCAPS_MIPNEAREST = 0x4,
                   D3DPTFILTERCAPS_MIPLINEAR = 0x8, D3DPTFILTERCAPS_LINEARMIPNEAREST = 0x10,
                   D3DPTFILTERCAPS_LINEARMIPLINEAR = 0x20;
constexpr uint32_t D3DPTBLENDCAPS_DECAL = 0x1, D3DPTBLENDCAPS_MODULATE = 0x2, D3DPTBLENDCAPS_DECALALPHA = 0x4,
                   D3DPTBLENDCAPS_MODULATEALPHA = 0x8, D3DPTBLENDCAPS_COPY = 0x40, D3DPTBLENDCAPS_ADD = 0x80;
constexpr uint32_t D3DPCMPCAPS_NEVER = 0x1, D3DPCMPCAPS_ALWAYS = 0x80, D3DPCMPCAPS_ALL = 0xFF;

struct PrimCaps {
    uint32_t miscCaps = 0, rasterCaps = 0, zCmpCaps = 0, srcBlendCaps = 0, destBlendCaps = 0, alphaCmpCaps = 0,
             shadeCaps = 0, textureCaps = 0, textureFilterCaps = 0, textureBlendCaps = 0, textureAddressCaps = 0;
};
struct DeviceDesc {
    uint32_t flags = 0;
    uint32_t colorModel = 0;  // non-zero in the description that applies
    uint32_t devCaps = 0;
    PrimCaps lineCaps, triCaps;
    uint32_t renderBitDepth = 0;   // DDBD_ flags
    uint32_t zBufferBitDepth = 0;  // DDBD_ flags
    uint32_t stencilCaps = 0, textureOpCaps = 0;
    uint16_t maxTextureStages = 1;
};
struct DeviceEntry {
    Guid guid;
    std::string description, name;
    DeviceDesc hw, sw;
};
// The two devices of this layer, with caps that never change (the renderer checksums them).
DeviceEntry hardwareDevice();
DeviceEntry softwareDevice();

struct Colour {
    float r = 0, g = 0, b = 0, a = 0;
};
struct Vec3f {
    float x = 0, y = 0, z = 0;
};
using Matrix = std::array<float, 16>;  // row-major, row vectors: p' = p * M
Matrix identity();

struct LightDesc {
    uint32_t type = D3DLIGHT_DIRECTIONAL;
    Colour colour;
    Vec3f position, direction;
    float range = 0, attenuation0 = 1, attenuation1 = 0, attenuation2 = 0;
};
struct MaterialDesc {
    Colour diffuse, ambient, specular, emissive;
    float power = 0;
    uint32_t rampSize = 0;
};
struct ViewportDesc {
    int x = 0, y = 0, width = 0, height = 0;
    float scaleX = 0, scaleY = 0, maxX = 1, maxY = 1, minZ = 0, maxZ = 1;
};

class Device;

class Light {
public:
    int32_t setLight(const LightDesc& d);
    const LightDesc& desc() const { return _desc; }
    bool set() const { return _set; }

private:
    LightDesc _desc;
    bool _set = false;
};

class Material {
public:
    int32_t setMaterial(const MaterialDesc& d);
    int32_t getHandle(Device& device, uint32_t& handle);
    const MaterialDesc& desc() const { return _desc; }

private:
    MaterialDesc _desc;
    uint32_t _handle = 0;
};

class Viewport {
public:
    int32_t setViewport(const ViewportDesc& d);
    const ViewportDesc& desc() const { return _desc; }
    int32_t addLight(std::shared_ptr<Light> l);
    int32_t deleteLight(Light* l);
    int32_t setBackground(uint32_t materialHandle);
    // Clears the rectangles (null: the viewport) to the background colour and/or depth 1.
    int32_t clear(const std::vector<ui::Rect>* rects, uint32_t flags);
    const std::vector<std::shared_ptr<Light>>& lights() const { return _lights; }

private:
    friend class Device;
    Device* _device = nullptr;
    ViewportDesc _desc;
    bool _descSet = false;
    uint32_t _background = 0;
    std::vector<std::shared_ptr<Light>> _lights;
};

// The backend's copy of a texture (a GL texture object), made on first draw.
class GpuTexture {
public:
    virtual ~GpuTexture() = default;
};

class Texture {
public:
    Texture();
    // Frees the backend's copy with the texture, as a surface frees its GPU image.
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Copies the whole mip chain of a system surface into this texture.
    int32_t load(Surface& source);
    Surface* surface() const { return _surface.get(); }
    uint64_t id() const { return _id; }
    uint32_t version() const { return _version; }
    GpuTexture* gpu() const { return _gpu.get(); }
    void setGpu(std::unique_ptr<GpuTexture> g) { _gpu = std::move(g); }

private:
    friend class Device;
    friend int32_t queryTexture(std::shared_ptr<Surface> surface, std::shared_ptr<Texture>& out);
    std::shared_ptr<Surface> _surface;
    uint64_t _id = 0;
    uint32_t _version = 0;
    std::unique_ptr<GpuTexture> _gpu;
};

// The texture interface of a texture surface, without a device (the surface's own query).
int32_t queryTexture(std::shared_ptr<Surface> surface, std::shared_ptr<Texture>& out);

class Backend;

struct DrawState {
    std::array<uint32_t, kRenderStateCount> rs{};
    std::array<uint32_t, kLightStateCount> ls{};
    std::array<std::array<uint32_t, kStageStateCount>, 2> tss{};
    Matrix world = identity(), view = identity(), projection = identity();
    Texture* texture[2] = {nullptr, nullptr};
};

class Device {
public:
    ~Device();
    int32_t beginScene();
    int32_t endScene();
    bool inScene() const { return _inScene; }
    int32_t setRenderState(RenderState s, uint32_t v);
    int32_t getRenderState(RenderState s, uint32_t& v) const;
    int32_t setLightState(LightState s, uint32_t v);
    int32_t getLightState(LightState s, uint32_t& v) const;
    int32_t setTextureStageState(uint32_t stage, TextureStageState s, uint32_t v);
    int32_t getTextureStageState(uint32_t stage, TextureStageState s, uint32_t& v) const;
    int32_t setTransform(TransformType t, const Matrix& m);
    int32_t getTransform(TransformType t, Matrix& m) const;
    int32_t setTexture(uint32_t stage, Texture* t);
    int32_t drawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count, uint32_t flags);
    int32_t drawIndexedPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                                 const uint16_t* indices, uint32_t indexCount, uint32_t flags);
    int32_t addViewport(std::shared_ptr<Viewport> v);
    int32_t deleteViewport(Viewport* v);
    int32_t setCurrentViewport(Viewport* v);
    Viewport* currentViewport() const { return _current; }
    int32_t getCaps(DeviceDesc& hw, DeviceDesc& sw) const;
    // Calls back with each texture pixel format until it answers false.
    int32_t enumTextureFormats(const std::function<bool(const surf::PixelFormat&)>& each) const;
    int32_t createTexture(std::shared_ptr<Surface> surface, std::shared_ptr<Texture>& out);
    Surface* renderTarget() const { return _target.get(); }
    const DrawState& state() const { return _state; }
    // Saves and restores every state (the in-flight display's own drawing).
    DrawState saveState() const { return _state; }
    void restoreState(const DrawState& s);

    // Inside the layer.
    const MaterialDesc* material(uint32_t handle) const;
    uint32_t addMaterial(const MaterialDesc& d);
    void clearRects(const std::vector<ui::Rect>& rects, uint32_t flags, uint32_t colour, float z);

private:
    friend class Direct3D;
    Device() = default;
    std::shared_ptr<Surface> _target;
    std::unique_ptr<Backend> _backend;
    DeviceEntry _entry;
    bool _hardware = false;
    bool _inScene = false;
    DrawState _state;
    std::vector<std::shared_ptr<Viewport>> _viewports;
    Viewport* _current = nullptr;
    std::map<uint32_t, MaterialDesc> _materials;
    uint32_t _nextMaterial = 1;
};

class Direct3D {
public:
    // Null with the result on failure.
    static std::shared_ptr<Direct3D> fromDirectDraw(std::shared_ptr<surf::DirectDraw> dd, int32_t& result);
    using DeviceCallback = std::function<bool(const Guid&, const std::string& description, const std::string& name,
                                              const DeviceDesc& hw, const DeviceDesc& sw)>;
    int32_t enumDevices(const DeviceCallback& each) const;
    int32_t enumZBufferFormats(const Guid& device, const std::function<bool(const surf::PixelFormat&)>& each) const;
    int32_t createDevice(const Guid& device, std::shared_ptr<Surface> target, std::shared_ptr<Device>& out);
    int32_t createLight(std::shared_ptr<Light>& out);
    int32_t createMaterial(std::shared_ptr<Material>& out);
    int32_t createViewport(std::shared_ptr<Viewport>& out);

private:
    Direct3D() = default;
    std::shared_ptr<surf::DirectDraw> _dd;
};

// What the 3D layer answers; tests change it to imitate other machines.
struct Script {
    std::vector<DeviceEntry> devices;           // empty: the software device, then the hardware device
    std::vector<surf::PixelFormat> zFormats;    // empty: 16 and 24 bits
    std::vector<surf::PixelFormat> textureFormats;  // empty: 5-6-5, 5-5-5, 1-5-5-5, 4-4-4-4
    bool direct3DMissing = false;
    std::map<std::string, int32_t> failures;    // a call fails with the value: "createDevice", "drawPrimitive", ...
    // Raw values a read lock of a render target finds under the recording device.
    std::map<std::pair<int, int>, uint32_t> readBack;
};
Script& script();
void resetScript();

// Draw calls and texture binds of every device since the process started (statistics).
// What the device has done since the program started; benchmarks take differences.
struct DrawCounts {
    uint64_t draws = 0, textureBinds = 0;
    uint64_t triangles = 0;        // triangles asked of the backend
    uint64_t backendDraws = 0;     // draws the backend sent to the driver (runs of one state go as one)
    uint64_t textureUploads = 0;   // textures (with their mip chains) the backend sent to the driver
    uint64_t backendNs = 0;        // time inside the backend's draws (GL calls included)
    uint64_t programsBuilt = 0;    // shader programs compiled and linked
    uint64_t uniformLookups = 0;   // uniform locations asked of the driver
};
const DrawCounts& drawCounts();
DrawCounts& backendCounts();  // for the backends' own figures

// Returns once the driver has drawn everything sent to it. A present waits so at the end of a
// frame; a measure of frames that are never presented waits here, or the driver's rasteriser
// still works on them when their time is taken.
void finishDrawing();

// The recording device's lines since the last clear.
const std::vector<std::string>& recorded();
void clearRecorded();
std::string recordedText();
const char* renderStateName(uint32_t s);

}  // namespace plat::d3d
