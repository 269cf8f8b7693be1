#pragma once
// The terrain cover of a CTM terrain: its cover settings file lists up to 15 type models,
// 16 groups of them with a density, and a binary file of fields (circles on the ground). The
// fields are sorted into square blocks; the fields of the 3 x 3 blocks around the camera get
// model instances along three random rays from their centre, and instances within 6000 m are
// drawn, fading out beyond 4000 m. All cover models share one texture.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/video/d3d.h"

class CLClumps;
class CLDeviceCamera;
class CLTerrain;
struct ModelFrame;

struct CoverInstance {
    float x = 0, z = 0, y = 0;
    ModelFrame* model = nullptr;
    bool operator==(const CoverInstance&) const = default;
};

// What a field last sent to the device. A frame that would send the same (the same instances
// seen at the same fade, the same colour and origin) sends these again instead of copying every
// vertex of every instance anew: nearly all the cover's time went to those copies.
struct CoverFieldSent {
    bool valid = false;
    float offset[2] = {0, 0};
    uint32_t colour = 0;
    std::vector<CoverInstance> instances;
    std::vector<uint16_t> fade;  // per instance: its alpha, or kHidden
    std::vector<plat::d3d::LVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> cuts;  // vertex end, index end of each draw
    int drawn = 0, primitives = 0;
    void clear() {
        valid = false;
        instances = {}, fade = {}, vertices = {}, indices = {}, cuts = {};
    }
};

struct CoverField {
    int group = -1;  // 0..15
    std::vector<CoverInstance> instances;
    bool built = false;
    float x = 0, z = 0;
    float height = 0;
    uint8_t density = 0;
    uint8_t start = 0;  // into the direction table
    uint16_t radius = 0;
    uint16_t count = 0;
    int cursor = 0;  // the next model of the group's cycle
    CoverFieldSent sent;
};

class CLTCoverMgr {
public:
    static constexpr int kMaxTypes = 15;
    static constexpr int kGroups = 16;
    static constexpr int kDirections = 512;
    static constexpr float kDrawRange = 6000.0f;
    static constexpr float kFadeStart = 4000.0f;
    // A block matrix larger than this is refused: it could not hold a field per cell anyway.
    static constexpr int64_t kMaxCells = int64_t(1) << 22;

    // The paths come from the current objects layer (its settings file's folder holds CTM_DB.ini).
    CLTCoverMgr(CLClumps* models, int ctmIndex);
    CLTCoverMgr(CLClumps* models, int ctmIndex, const std::string& databaseFile, const std::string& objectsDir);
    ~CLTCoverMgr();
    CLTCoverMgr(const CLTCoverMgr&) = delete;
    CLTCoverMgr& operator=(const CLTCoverMgr&) = delete;

    bool loadGroups();
    bool loadFields();
    // Reads field records after the header from `in` into the block matrix.
    bool readFields(std::istream& in);
    // Each frame, with the current objects layer's camera, terrain and origin offset.
    void update();
    void draw();
    void update(const CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);
    void draw(CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);
    void releaseInstances();
    void setColorSubtypeElements();

    int ctmIndex() const { return _ctmIndex; }
    CLClumps* models() const { return _models; }
    const std::string& settingsPath() const { return _settingsPath; }
    int typeCount() const { return int(_types.size()); }
    ModelFrame* type(int i) const { return _types[size_t(i)]; }
    // The group's models in the order fields take them.
    const std::vector<ModelFrame*>& groupCycle(int g) const { return _groups[g].cycle; }
    int groupDensity(int g) const { return _groups[g].density; }
    int rows() const { return _rows; }
    int cols() const { return _cols; }
    const std::vector<CoverField>& fields() const { return _fields; }
    CoverField& field(int i) { return _fields[size_t(i)]; }
    // The fields of a cell, newest first.
    const std::vector<int>& cell(int row, int col) const { return _cells[size_t(row) * size_t(_cols) + size_t(col)]; }
    int currentRow() const { return _row; }
    int currentCol() const { return _col; }
    void buildField(CoverField& f, CLTerrain& terrain);
    // Instances drawn by the last draw.
    int instancesDrawn() const { return _drawn; }

private:
    struct Group {
        std::vector<ModelFrame*> cycle;
        int density = 20;
    };
    void resolveSettingsPath(const std::string& databaseFile, const std::string& objectsDir);
    bool initCoverBlockMatrix();
    bool cellIndex(float x, float z, int& row, int& col) const;
    bool near(const CoverField& f, const CLDeviceCamera& camera, const float offset[2]) const;
    void freeInstances(int cellId);
    void drawField(CoverField& f, const CLDeviceCamera& camera, CLTerrain& terrain, const float offset[2]);

    CLClumps* _models;
    int _ctmIndex;
    std::string _settingsPath;
    std::string _typeFolder;
    std::vector<ModelFrame*> _types;
    Group _groups[kGroups];
    float _dirSin[kDirections] = {}, _dirCos[kDirections] = {};
    int _rows = 0, _cols = 0;
    float _dimension = 0, _xMin = 0, _xMax = 0, _yMin = 0, _yMax = 0;
    std::vector<CoverField> _fields;
    std::vector<std::vector<int>> _cells;
    int _visible[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int _row = -1, _col = -1;
    std::vector<uint16_t> _fade;  // this frame's per instance, compared with the field's last
    uint32_t _colour = 0;          // the cover models' colour this frame
    int _drawn = 0;
};
