#pragma once
// The records of the 3D frame store: a frame (one drawable object of a model), its groups and
// break-up clusters, the node table and texture list a caller may ask to be filled, and the
// shared material entries.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/TextureListItem.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

struct TextureCacheEntry;
struct MaterialEntry;

constexpr int kFrameMaxGroups = 25;

// Frame kinds, from the name and from the copies.
enum FrameFlags : uint8_t {
    kFrameUnlit = 0x01,
    kFrameShadow = 0x02,
    kFrameLight = 0x04,
    kFrameLight2 = 0x08,
    kFrameBurned = 0x10,
    kFrameRunway = 0x20,
    kFrameNoSpecular = 0x40,
    kFrameWheel = 0x80,
};

// Triangles thrown apart by the cluster explosions: positions relative to the centre.
struct FrameCluster {
    std::vector<plat::d3d::Vertex> vertices;
    std::vector<uint16_t> indices;  // six per triangle: both windings
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    float radius = 0;
    float centre[3] = {0, 0, 0};
};

struct FrameGroup {
    TextureCacheEntry* texture = nullptr;
    MaterialEntry* material = nullptr;
    // Lit frames use `lit`, unlit, light and copy frames `coloured`; the other stays empty.
    std::vector<plat::d3d::Vertex> lit;
    std::vector<plat::d3d::LVertex> coloured;
    std::vector<uint16_t> indices;
    uint16_t vertexCount = 0;
    uint16_t indexCount = 0;
    uint8_t translucent = 0;
    // Vertex colour of coloured and light groups (before the night and runway recolouring).
    uint32_t colour = 0xFF000000;
    const void* vertexData() const {
        return coloured.empty() ? static_cast<const void*>(lit.data()) : static_cast<const void*>(coloured.data());
    }
};

struct ModelFrame {
    char name[128] = {};
    uint8_t flags = 0;
    uint16_t groupCount = 0;
    uint32_t fillMode = plat::d3d::D3DFILL_SOLID;
    uint32_t vertexFormat = plat::d3d::D3DFVF_VERTEX;
    std::vector<FrameGroup> groups;
    uint16_t clusterTotal = 0;
    std::array<uint16_t, kFrameMaxGroups> clustersPerGroup{};
    std::array<std::vector<FrameCluster>, kFrameMaxGroups> clusters;
    float sizeX = 0, sizeY = 0, sizeZ = 0;
    float scale = 0;
    float gunPosition[3] = {0, 0, 0};
    ModelFrame* shadow = nullptr;
    ModelFrame* shadowSource = nullptr;
    ModelFrame* main = nullptr;
    ModelFrame* medium = nullptr;
    ModelFrame* low = nullptr;
    ModelFrame* next = nullptr;
    // The night-vision copy of a light frame is held here (and in the medium slot) and goes
    // with its frame; it is not in the frame list.
    std::unique_ptr<ModelFrame> nightVision;
    bool isCopyOfLight = false;
};

// One child node of a loaded model, as the entity visuals receive it.
struct NodeTableEntry {
    char name[64] = {};
    ModelFrame* frame = nullptr;
    float position[3] = {0, 0, 0};
    float forward[3] = {0, 0, 0};
    float up[3] = {0, 0, 0};
    int32_t last = -1;
};

// The material record compared byte for byte between groups.
struct MaterialRecord {
    uint32_t size = 80;
    plat::d3d::Colour diffuse, ambient, specular, emissive;
    float power = 0;
    uint32_t textureHandle = 0;
    uint32_t rampSize = 0;
};
static_assert(sizeof(MaterialRecord) == 80, "the material record is compared as 80 bytes");

struct MaterialEntry {
    uint32_t handle = 0;
    std::shared_ptr<plat::d3d::Material> material;
    MaterialRecord record;
    uint16_t references = 0;
    MaterialEntry* next = nullptr;
    MaterialEntry* previous = nullptr;
};
