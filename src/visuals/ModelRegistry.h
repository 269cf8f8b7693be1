#pragma once
// The loaded models by representation id: the mission's models first, then the built-in
// defaults. One instance for the session, in theModelRegistry; it owns its models.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "visuals/GraphicObject.h"

class CEntity;
class GraphicRepRegistry;
struct ViewSet;
struct CullEntry;

// A model the registry loaded: it recomputes its large flag with its variants and takes its
// frame out of the scene when it goes (unless the default object shares it).
class RegistryModel : public GraphicObject {
public:
    using GraphicObject::GraphicObject;
    ~RegistryModel() override;
    void resetVariants() override;
};

class ModelRegistry {
public:
    static constexpr int kDefaultObjectId = 30002;
    static constexpr int kViewSetCount = 4;
    static constexpr int kRocketBoxId = 30013;

    ModelRegistry();
    ~ModelRegistry();
    ModelRegistry(const ModelRegistry&) = delete;
    ModelRegistry& operator=(const ModelRegistry&) = delete;

    // The model of the id from the first map, else from the defaults, else null.
    GraphicObject* model(int id) const;
    // Takes ownership; a model already under the id is replaced and freed.
    void addModel(int id, GraphicObject* model);
    // Loads a model file under the id into the mission's models (an id already there keeps
    // its model). A P3D file gets its renderer frame; anything else, or a P3D that does not
    // load, is drawn with the default object's frame. Image strips (.BMP, .PAL) become renderer
    // animations under the id and register nothing.
    void loadModel(const std::string& path, int id, float sizeFactor);
    // The built-in defaults: the default object 30002 (also under 30003-30005, and made the
    // program-wide default object), the pilot on his chair 30043, the rocket box 30013 and
    // the frameless objects 30007, 30014, 30015 of draw kinds 4, 5, 6. Without a renderer
    // the loaded ones are frameless stand-ins under their ids.
    // Sizes: [Cull] "DefaultObjectSize", "PilotOnChairSize", [Weapons] "RocketBoxScale" of sim.ibx.
    void loadDefaults();
    // Frees the mission's models (the defaults stay).
    void clearModels();
    // Frees the mission model of the id, if any.
    void removeModel(int id);
    // The mission's graphic representations, loaded into this registry.
    GraphicRepRegistry& graphicReps() { return *_graphicReps; }
    // The display lists of a view number, null outside 0..3.
    ViewSet* viewSet(int view);
    // The graphics preference "External Stores": whether aircraft show their stores (also the
    // rocket box's stores flag).
    void setStoresVisible(bool on);
    bool storesVisible() const { return _storesVisible; }
    // The camera record of a view number, null outside 0..3.
    CullEntry* cullEntry(int view);
    // The camera block of a view's set, null outside 0..3.
    ViewSet* viewSlot(int view) { return viewSet(view); }
    // The node-name dictionary (138 names, the axis-marker suffixes of the part codes).
    const NodeNameDictionary& dictionary() const { return _dictionary; }
    void addNodeName(int code, const std::string& name);
    // The code of a node name, -1 when the dictionary lacks it.
    int nodeCode(const std::string& name) const;
    float backCockpitDistance() const { return _backCockpitDistance; }

    // The in-flight display's routine that adds an entity's parts (sub-parts, lights, stores)
    // under a list-A entry of a view set; the display installs it.
    using PartsDrawer = void (*)(ViewSet& view, CEntity* entity, double time, int modelEntry);
    static void setPartsDrawer(PartsDrawer drawer);
    // The player's aircraft parts under the model entry of the viewport's set, at the current
    // simulation time, list B restarting at the part count; answers the set's part count
    // afterwards (the part count unchanged for a viewport outside 0..3).
    int addPlayerModel(int modelEntry, int partCount, int viewport);

private:
    bool _storesVisible = true;
    float _backCockpitDistance = 20.0f;
    NodeNameDictionary _dictionary;
    std::vector<ModelNodeRecord> _nodeTable;
    std::unique_ptr<CullEntry[]> _cullEntries;
    // Frees every object of the map once (an object may stand under several ids).
    static void freeAll(std::map<int, GraphicObject*>& map);
    // A graphic object drawing the P3D file, or null when the renderer is down or it does not load.
    GraphicObject* loadFrame(const std::string& path, int id, float sizeFactor);
    // Frees the object and removes its frame from the renderer unless the default object
    // shares it.
    static void destroy(GraphicObject* object);

    std::map<int, GraphicObject*> _models;
    std::map<int, GraphicObject*> _defaults;
    std::unique_ptr<GraphicRepRegistry> _graphicReps;
    std::unique_ptr<ViewSet[]> _viewSets;
};

extern ModelRegistry* theModelRegistry;
