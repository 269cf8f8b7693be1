#pragma once
// The city cover of a tile terrain: building models (the city elements) placed from the city
// blocks of streaming channel 5, one block per 5 x 5 degree cell of a 72 x 36 grid, in a 2 x 2
// window of blocks. Kind 1 draws the elements the blocks list under their city headers, kind 2
// grows elements along three rays around each plain city centre, kind 3 does both. Buildings
// are drawn to a distance set by the cover detail level and fade out over its last 1000 m.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/d3d.h"

class CLClumps;
class CLDeviceCamera;
class CLTerrain;
struct MaterialEntry;
struct ModelFrame;

struct CityRecord {
    float x = 0, z = 0;
    int16_t value = 0;
    uint8_t flags = 0;
    bool header() const { return (flags & 0x80) != 0; }
};

// A city block's records: a count, then 12-byte records; the count is held to the bytes there.
bool parseCityBlock(const uint8_t* block, int size, std::vector<CityRecord>& out);

struct CityNode {
    float x = 0, z = 0, height = 0, size = 0;
    struct Element {
        float x = 0, z = 0, height = 0;
    };
    std::vector<Element> elements;  // 3 n, ray by ray
};

class CLCCover {
public:
    static constexpr int kColumns = 72, kRows = 36;
    static constexpr float kBlockUnits = 557056.0f;
    static constexpr int kDirections = 256;

    // Reads the renderer's settings of the current objects layer and loads the element models.
    explicit CLCCover(int kind);
    CLCCover(int kind, CLClumps* models, const std::string& settingsFile);
    ~CLCCover();
    CLCCover(const CLCCover&) = delete;
    CLCCover& operator=(const CLCCover&) = delete;

    void update();
    void draw();
    void update(CLTerrain& terrain);
    void draw(CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);

    int kind() const { return _kind; }
    bool emulation() const { return _emulation; }
    int elementCount() const { return int(_elements.size()); }
    int windowColumn() const { return _column; }
    int windowRow() const { return _row; }
    // Slot 2 i + j holds window block (column + i, row + j).
    const std::vector<CityRecord>& records(int slot) const { return _slots[slot].records; }
    const std::vector<CityNode>& cities(int slot) const { return _slots[slot].cities; }
    int blockRequests() const { return _requests; }
    // For tests and tools: a slot's records as a block would give them.
    void setRecords(int slot, std::vector<CityRecord> records) {
        _slots[slot].heights.assign(records.size(), -1.0f);
        _slots[slot].records = std::move(records);
    }
    int elementsDrawn() const { return _drawn; }
    // A kind-2 city of the given size at a centre, its elements on flat ground of the terrain.
    CityNode growCity(float x, float z, float size, CLTerrain& terrain) const;

private:
    struct Slot {
        std::vector<CityRecord> records;
        std::vector<float> heights;  // per record, -1 until refreshed
        std::vector<CityNode> cities;
    };
    void loadElements(CLClumps* models, const std::string& settingsFile);
    void requestSlot(Slot& s, int column, int row, CLTerrain& terrain);
    void drawElement(float x, float z, float y, int& model, CLDeviceCamera& camera, const float offset[2]);
    void drawListed(Slot& s, CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);
    void drawGrown(Slot& s, CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);
    int firstModel() const;
    int nextModel(int m) const;

    int _kind;
    bool _emulation = false;
    CLClumps* _models = nullptr;
    std::vector<ModelFrame*> _elements;
    MaterialEntry* _materials[10] = {};
    float _dirSin[kDirections] = {}, _dirCos[kDirections] = {};
    int _column = 0, _row = 0;
    bool _requested = false;
    Slot _slots[4];
    float _nearFade = 0, _far = 0;
    std::vector<plat::d3d::Vertex> _work;
    int _requests = 0;
    int _drawn = 0;
};
