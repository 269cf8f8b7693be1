#pragma once
// The store of 3D frames: models read from P3D files become a main frame and one frame per
// child of the root, with detail variants, a ground shadow, burned and night-vision copies.
// The store shares materials between frames, recolours unlit frames by day and night and
// draws frames for the display list.
#include <cstdint>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"

struct P3DObject;
struct P3DGroup;
class CLDeviceCamera;

// A user of the texture loader: its textures are looked for in the models directory.
class CLClumps : public CLTextureLoader {
public:
    static constexpr int kScratchColours = 1024;
    // Larger groups are left out of the shadow copy.
    static constexpr int kShadowMaxVertices = 6000;
    static constexpr int kShadowMaxIndices = 6000;

    explicit CLClumps(const std::string& modelsDir);
    ~CLClumps() override;
    bool isInitialised() const { return _initialised; }

    // Loads a model. The node table receives a child of the root per entry (up to its
    // capacity), the texture list a distinct texture per item (up to its capacity).
    ModelFrame* create3DFrame(const char* directory, const char* fileName, int* nodeCount, NodeTableEntry* nodes,
                              int nodeCapacity, int* textureCount, TextureListItem* textures, int textureCapacity,
                              float scale, bool clusters);
    bool getObjectDimensions(const ModelFrame* frame, float& x, float& y, float& z);
    bool removeFrame(ModelFrame* frame);
    bool frameExists(const ModelFrame* frame) const;
    ModelFrame* frames() const { return _frames; }
    int frameCount() const;

    void updateUnlitedObjectsColors(bool night);
    void setRunwayColors();

    ModelFrame* createShadowCopy(ModelFrame* frame);
    ModelFrame* createBurnedCopy(ModelFrame* frame, float probability);
    // Not listed: the caller owns it (a light frame keeps its copy in `nightVision`).
    std::unique_ptr<ModelFrame> createNightVisionCopy(const ModelFrame* frame);

    MaterialEntry* getMaterial(const MaterialRecord& record);
    void releaseMaterial(MaterialEntry* entry);
    void releaseAllMaterials();
    bool restoreAllMaterials();
    MaterialEntry* defaultMaterial() const { return _defaultMaterial; }
    MaterialEntry* materials() const { return _materials; }

    bool buildFrameGroups(const P3DObject& object, ModelFrame& frame, bool clusters);
    bool drawFrame(const DisplayObject& object);
    float groundLightLift(const DisplayObject& object, bool light) const;
    // The camera whose height the depth rules of the light and shadow frames read.
    void setCamera(const CLDeviceCamera* camera) { _camera = camera; }

    static uint8_t computeNameFlags(const char* name);
    // Merges vertices whose eight components all lie within 0.001 and renumbers the indices.
    static void weldVertices(std::vector<float>& vertices, std::vector<uint16_t>& indices);
    // Cuts the triangles into clusters of shared vertices, at most 40 triangles each.
    static std::vector<FrameCluster> buildClusters(const std::vector<float>& vertices,
                                                   const std::vector<uint16_t>& indices, bool keepGeometry);

private:
    ModelFrame* loadFrameFile(const char* directory, const char* fileName, int* nodeCount, NodeTableEntry* nodes,
                              int nodeCapacity, int* textureCount, TextureListItem* textures, int textureCapacity,
                              float scale, bool clusters);
    ModelFrame* buildFrame(P3DObject& object, bool main, const std::string& fileName, int* nodeCount,
                           NodeTableEntry* nodes, int nodeCapacity, float scale, bool clusters);
    void link(ModelFrame* frame);
    bool unlink(ModelFrame* frame);
    void freeFrame(ModelFrame* frame);
    void fillGroupVertices(const P3DGroup& source, const ModelFrame& frame, FrameGroup& group, bool twoSided);
    bool createMaterialObject(MaterialEntry& entry, int line);
    float viewElevation(const DisplayObject& object) const;

    bool _initialised = false;
    bool _sceneOpen = false;
    std::string _modelsDir;
    ModelFrame* _frames = nullptr;
    MaterialEntry* _materials = nullptr;
    MaterialEntry* _defaultMaterial = nullptr;
    uint32_t _scratch[kScratchColours] = {};
    const CLDeviceCamera* _camera = nullptr;
};
