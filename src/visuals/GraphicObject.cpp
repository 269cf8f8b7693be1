#include "visuals/GraphicObject.h"

#include "kernel/Pose.h"
#include "visuals/LightNameIndex.h"
#include "visuals/ViewSet.h"

GraphicObject::GraphicObject() { resetVariants(); }

GraphicObject::GraphicObject(int representationId, int drawKind) : _representationId(representationId) {
    _partInfo[0] = drawKind;
    _partInfo[1] = representationId;
    resetVariants();
}

GraphicObject::~GraphicObject() {
    for (GraphicObject*& b : _burned) {
        if (b != this) delete b;
        b = nullptr;
    }
}

void GraphicObject::resetVariants() {
    for (GraphicObject*& b : _burned) {
        if (b != this) delete b;
        b = nullptr;
    }
}

void GraphicObject::addLight(const LightRecord& light) {
    int index = LightNameIndex::indexOf(light.name);
    if (static_cast<int>(_lights.size()) < index) _lights.resize(static_cast<size_t>(index));
    _lights[static_cast<size_t>(index - 1)] = light;
}

LightRecord GraphicObject::lightAt(int index) const {
    if (index <= 0 || index > static_cast<int>(_lights.size())) return LightRecord();
    return _lights[static_cast<size_t>(index - 1)];
}

int GraphicObject::lightIndexByName(const std::string& name) { return LightNameIndex::find(name); }

std::set<int> GraphicObject::declaredLights() const {
    std::set<int> result;
    for (const auto& [name, index] : LightNameIndex::all())
        if (index >= 1 && index <= static_cast<int>(_lights.size()) && !_lights[static_cast<size_t>(index - 1)].isEmpty())
            result.insert(index);
    return result;
}

int GraphicObject::addToView(int ownerKey, const Pose& placement, ViewSet& view, int, int state) const {
    const int kind = drawKind();
    // A polygon model needs its frame; the light kinds are drawn from their position alone.
    void* handle = frame();
    if (kind == 1 ? !handle : (kind != 5 && kind != 6)) return -1;
    DisplayObject* e = view.appendModel();
    if (!e) return -1;
    e->kind = kind;
    e->object = handle;
    e->x = placement.position.x, e->y = placement.position.y, e->z = placement.position.z;
    e->pitch = placement.angles.pitch.value();
    e->heading = placement.angles.yaw.value();
    e->roll = -placement.angles.roll.value();
    e->objectId = ownerKey;
    e->parentId = -1;
    e->childrenFlag = 1;  // a root
    e->active = 1;
    e->gunFiring = uint8_t(state);
    return view.modelCount - 1;
}

GraphicObject* GraphicObject::burnedVariant(int slot, float) {
    if (slot < 0 || slot > 1) return nullptr;
    // No renderer frame to copy: the model serves as its own damaged copy.
    if (!_burned[slot]) _burned[slot] = this;
    return _burned[slot];
}

namespace {
GraphicObject* g_defaultObject = nullptr;
}  // namespace

GraphicObject* defaultGraphicObject() {
    static GraphicObject* builtIn = new GraphicObject();
    return g_defaultObject ? g_defaultObject : builtIn;
}

void setDefaultGraphicObject(GraphicObject* object) { g_defaultObject = object; }

GraphicObject* emptyGraphicObject() {
    static GraphicObject* object = new GraphicObject();
    return object;
}
