#pragma once
// Cumulus puffs: soft billboards five to a puff, on square grids of cells that move with the
// camera. Which cells hold a puff follows only from the cell's world position and the density,
// so a puff stays where it was when the camera comes back.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/video/d3d.h"

struct PuffTemplate {
    float size = 0, offsetX = 0, offsetZ = 0, offsetY = 0;
    int shape = 0;  // a multiple of 4 in 0..252
};

struct CloudPuff {
    float x = 0, z = 0, y = 0;  // world metres: east, north, up
    float size = 0;
    int alpha = 0;  // 255 occupied, 0 empty
    int spare = 0;
    int shape = 0;
};

struct Vec4f {
    float x = 0, y = 0, z = 0, w = 0;
};

class PuffShapeGenerator {
public:
    virtual ~PuffShapeGenerator() = default;
    // A row of `count` puffs from x = -0.5 to 0.5, jittered most in the middle.
    void generate(int count);
    int count() const { return int(_vectors.size()); }
    const Vec4f* vectors() const { return _vectors.data(); }

private:
    std::vector<Vec4f> _vectors;
};

class CloudPuffLayer {
public:
    static constexpr int kTemplates = 256;
    virtual ~CloudPuffLayer() = default;

    void configure(int n, float cellSize, float baseHeight, int verticalRange, int spare, float density);
    void setDensity(float density);
    void setHeight(float baseHeight, int verticalRange) { _baseHeight = baseHeight, _range = verticalRange; }
    // The puffs around the camera's world position (east, north); n x n of them.
    CloudPuff* build(float worldX, float worldZ, int& count);

    int cells() const { return _n; }
    float cellSize() const { return _cell; }
    float extent() const { return _extent; }
    float density() const { return _density; }
    float baseHeight() const { return _baseHeight; }
    const PuffTemplate& puffTemplate(int i) const { return _templates[i]; }

private:
    void makeTemplates();

    int _n = 0;
    float _baseHeight = 0;
    int _range = 1;
    float _density = 0;
    int _spare = 0;
    PuffTemplate _templates[kTemplates];
    std::vector<CloudPuff> _puffs;
    float _centreX = 0, _centreZ = 0;
    bool _dirty = true;
    float _cell = 1, _extent = 0;
};

struct PuffSortEntry {
    float key = 0;
    CloudPuff* puff = nullptr;
};

class CloudPuffLayers {
public:
    static constexpr int kSlots = 3;
    static constexpr int kMaxCollected = 4096;
    virtual ~CloudPuffLayers() = default;

    void configure(int slot, int n, float cellSize, float baseHeight, int verticalRange, int spare, float density);
    void remove(int slot);
    void getRange(int slot, float& cellSize, float& extent) const;
    void setDensity(int slot, uint8_t coverage);
    void setHeight(int slot, float baseHeight, int verticalRange);
    void collect(PuffSortEntry* entries, int& count, float worldX, float worldZ);
    void clear();
    int count() const { return _count; }
    CloudPuffLayer* layer(int slot) const { return slot >= 0 && slot < kSlots ? _layers[slot].get() : nullptr; }

private:
    int _count = 0;
    std::unique_ptr<CloudPuffLayer> _layers[kSlots];
};

class CLSprite;
class CLDeviceCamera;

class CloudPuffRenderer {
public:
    virtual ~CloudPuffRenderer() = default;
    void fillShapeTable();
    void setEntries(int count, float cullDistance, float minimumExtent);
    // Sorts and draws the collected puffs; worldOffset turns world positions into the
    // renderer's; the light as the device keeps it (towards the light, device axes). The
    // number of billboards drawn.
    int draw(CLSprite* sprites, const CLDeviceCamera* camera, const float worldOffset[2], const float light[3]);

    PuffSortEntry* entries() { return _entries; }
    int entryCount() const { return _count; }
    const Vec4f& shape(int i) const { return _shapes[i & 255]; }
    static float& morphPhase();

private:
    Vec4f _shapes[256];
    PuffSortEntry _entries[CloudPuffLayers::kMaxCollected];
    plat::d3d::TLVertex _v[5] = {};
    float _fadeEnd = 0, _fadeStart = 0, _fadeScale = 0;
    float _cull = 0, _minExtent = 0;
    int _count = 0;
};
