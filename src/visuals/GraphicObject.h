#pragma once
// The simulation's description of one loaded 3D model: which renderer frame draws it, where its
// movable parts pivot and about which axes they turn, where its stations, pylon point, wing
// tips and engines are, which lights it carries, and two damaged ("burned") copies. Built once
// per representation from the named nodes the renderer reports; shared by every entity of that
// representation; the model registry owns it.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "kernel/Pose.h"
#include "visuals/GraphicPart.h"
#include "visuals/GraphicSubpart.h"
#include "visuals/LightRecord.h"

class Articulation;
struct ViewSet;
struct DisplayObject;

using ModelNodeRecord = NodeTableEntry;
using NodeNameDictionary = std::map<std::string, int>;

// A carried store drawn under its aircraft: the weapon's model and its place in the aircraft's
// model frame.
struct StoreEntry {
    const GraphicObject* model = nullptr;
    Vec3 position;
};

// What an entity hands its model when it is drawn: the articulation that moves its parts and
// which of its lights are on (null: none).
struct EntityDrawState {
    Articulation* articulation = nullptr;
    bool (*lightOn)(const void* context, int light) = nullptr;
    const void* context = nullptr;
    const std::vector<StoreEntry>* stores = nullptr;
    bool isLightOn(int light) const { return lightOn && lightOn(context, light); }
};

class GraphicObject : public GraphicPart {
public:
    static constexpr int kNodeSlots = 143;
    static constexpr int kMaxNodes = 200;
    static constexpr int kStationKeyBase = 106;  // station node code - 3
    static constexpr int kPylonNode = 123, kCameraNode = 124, kWingLeftNode = 125, kWingRightNode = 126;
    static constexpr int kHeightNode = 127;

    // A frameless object with no lights (the process-wide empty objects).
    GraphicObject();
    // Frameless with a draw kind (the registry's placeholders).
    explicit GraphicObject(int representationId, int drawKind = 0);
    // A burned copy: a renderer primitive of the given kind and representation.
    GraphicObject(ModelFrame* primitive, int drawKind, int representationId);
    // A loaded model: its frame and the node table the renderer filled.
    GraphicObject(ModelFrame* frame, int drawKind, int representationId, int further, float nearDistance,
                  float farDistance, const NodeNameDictionary* dictionary, const ModelNodeRecord* nodes, int nodeCount);
    ~GraphicObject() override;
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    virtual void resetVariants();

    // Nodes, parts, stations, wing tips, height, pylon, axes and lights from the node table
    // (at most 200 records are read).
    void buildFromNodes(const ModelNodeRecord* nodes, const NodeNameDictionary* dictionary, int nodeCount);
    void buildLights(const ModelNodeRecord* nodes, int nodeCount);
    // The first record (table order) whose name maps to the code; an empty record when none.
    ModelNodeRecord findNodeRecord(int code) const;
    // The vector stored under exactly that key; zero when absent.
    Vec3 nearestKeyNode(int key) const;
    bool hasKey(int key) const { return _extra.count(key) != 0; }
    void addSubpart(std::unique_ptr<GraphicSubpart> subpart, const Pose& pose, int state);
    const std::vector<std::unique_ptr<GraphicSubpart>>& subparts() const { return _subparts; }
    ModelFrame* nodeSlot(int code) const { return code >= 0 && code < kNodeSlots ? _nodes[code] : nullptr; }

    // Stores the light under its name's program-wide index (1-based).
    void addLight(const LightRecord& light);
    // A copy of light number i (from 1); an empty record outside the table.
    LightRecord lightAt(int index) const;
    LightRecord lightDescription(int index) const { return lightAt(index); }
    // The program-wide light number of the name, -1 when unknown.
    static int lightIndexByName(const std::string& name);
    // The light numbers of the program-wide table that this model describes.
    std::set<int> declaredLights() const;
    int lightCount() const { return static_cast<int>(_lights.size()); }

    // The burned copy of a slot (0: damage fraction 0.5, 1: 0.25): made by the renderer from
    // the frame; a model sharing the default object's frame, or without a frame, is its own copy.
    GraphicObject* burnedVariant(int slot, float fraction);
    void setBlend(float value) { _blend = value; }
    float blend() const { return _blend; }
    void setLinkedObject(GraphicObject* object) { _linked = object; }
    GraphicObject* linkedObject() const { return _linked; }

    float height() const { return _height; }
    void setHeight(float h) { _height = h; }
    float scale() const { return _scale; }
    void setScale(float s) { _scale = s; }
    bool isLarge() const { return _large != 0; }
    void setLarge(bool on) { _large = on ? 1 : 0; }
    const Vec3& pylonPoint() const { return _pylon; }
    bool hasWingTips() const { return _hasWingTips != 0; }
    const Vec3& rightWingTip() const { return _wingRight; }
    const Vec3& leftWingTip() const { return _wingLeft; }
    float nozzleDepth() const { return _nozzleDepth; }
    // Whether carried parts of this model are drawn (the rocket box's follows the preference).
    bool storesFlag() const { return _storesFlag != 0; }
    void setStoresFlag(bool on) { _storesFlag = on ? 1 : 0; }

    // Appends the object's root entry to list A and, by level, its parts to list B: level 1 the
    // articulated parts and lights (addNearParts), level 2 the sub-parts at rest and the lights,
    // levels 1 and 2 the carried stores; level 3 the root alone. Answers the root's index, or
    // -1 when nothing was added (list A full, or nothing to draw).
    int addToView(const EntityDrawState& entity, int ownerKey, const Pose& placement, double time, ViewSet& view,
                  int level, int state) const;
    // The articulated parts (angles from the articulation) and the lights that are on.
    void addNearParts(const EntityDrawState& entity, double time, ViewSet& view, int parentKey) const;
    // One entry per carried store that has a model, under the parent.
    void addStoreEntries(const std::vector<StoreEntry>& stores, int modelEntry, ViewSet& view, int parentKey) const;

    // Whether the preferences let object lights be drawn (process-wide).
    static bool objectLightsEnabled();
    static void setObjectLightsEnabled(bool on);

private:
    void initPylonDefaults();
    void addLights(const EntityDrawState& entity, ViewSet& view, int parentKey) const;

    const NodeNameDictionary* _dictionary = nullptr;
    std::vector<ModelNodeRecord> _nodeTable;

    int _large = 0;
    std::map<int, Vec3> _extra;
    std::vector<LightRecord> _lights;
    Vec3 _pylon;
    Vec3 _wingRight, _wingLeft;
    int _hasWingTips = 0;
    std::vector<std::unique_ptr<GraphicSubpart>> _subparts;
    GraphicObject* _burned[2] = {nullptr, nullptr};
    GraphicObject* _linked = nullptr;
    int _storesFlag = 1;
    float _height = 0.0f;
    ModelFrame* _nodes[kNodeSlots] = {};
    float _nozzleDepth = 0.0f;
    float _scale = 1.0f;
    float _blend = 0.0f;
};

// The program-wide default object (the registry's model 30002 once its defaults are loaded,
// else a process-wide empty object); null restores that.
GraphicObject* defaultGraphicObject();
void setDefaultGraphicObject(GraphicObject* object);
// The process-wide empty object used when a model is set up with none given.
GraphicObject* emptyGraphicObject();
