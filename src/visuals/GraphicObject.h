#pragma once
// The simulation's description of one loaded 3D model: its lights, its two damaged
// ("burned") copies, the model it is tied to, its height and scale. Shared by every entity
// of the same representation; the model registry owns it.
#include <set>
#include <string>
#include <vector>

#include "visuals/GraphicPart.h"
#include "visuals/LightRecord.h"

class Pose;
struct ViewSet;

class GraphicObject : public GraphicPart {
public:
    // A frameless object with no lights (the process-wide empty objects).
    GraphicObject();
    explicit GraphicObject(int representationId, int drawKind = 0);
    ~GraphicObject() override;
    GraphicObject(const GraphicObject&) = delete;
    GraphicObject& operator=(const GraphicObject&) = delete;

    virtual void resetVariants();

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

    // The burned copy of a slot (0: damage fraction 0.5, 1: 0.25). A model without a renderer
    // frame is its own copy.
    GraphicObject* burnedVariant(int slot, float fraction);
    void setBlend(float value) { _blend = value; }
    float blend() const { return _blend; }
    void setLinkedObject(GraphicObject* object) { _linked = object; }
    GraphicObject* linkedObject() const { return _linked; }

    float height() const { return _height; }
    void setHeight(float h) { _height = h; }
    float scale() const { return _scale; }
    void setScale(float s) { _scale = s; }
    int representationId() const { return _representationId; }
    // The four descriptive words of the object (its draw kind, id and two further values).
    const int* partInfo() const { return _partInfo; }
    int drawKind() const { return _partInfo[0]; }

    // Appends the object's root entry, placed at the entity's placement, to list A of the view;
    // answers its index, or -1 when nothing was added (the list is full, or the object has no
    // renderer object to draw). The level is not used yet: the object keeps no sub-part nodes
    // (near parts, sub-parts, lights and pylon stores of levels 1 and 2), so list B stays empty.
    int addToView(int ownerKey, const Pose& placement, ViewSet& view, int level, int state) const;

private:
    int _representationId = 0;
    std::vector<LightRecord> _lights;
    GraphicObject* _burned[2] = {nullptr, nullptr};
    GraphicObject* _linked = nullptr;
    float _height = 0.0f;
    float _scale = 1.0f;
    float _blend = 0.0f;
    int _partInfo[4] = {0, 0, 0, 0};
};

// The program-wide default object (the fourth model of every entity): the registry's default
// model once its defaults are loaded, else a process-wide empty object; null restores that.
GraphicObject* defaultGraphicObject();
void setDefaultGraphicObject(GraphicObject* object);
// The process-wide empty object used when a model is set up with none given.
GraphicObject* emptyGraphicObject();
