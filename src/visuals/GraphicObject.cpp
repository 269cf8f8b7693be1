/*
 * Turns a model's table of named nodes into drawable parts, turning axes and lights, and writes
 * them as display entries into a view. buildFromNodes maps node names to codes through the
 * dictionary, then collects subparts, reference points and axes, and ends with buildLights. For
 * drawing, addToView writes a root entry and, depending on the level, adds parts, lights and
 * stores that refer to it by owner key. Near parts ask the entity's articulation for their angles
 * and turn about the axes found while building. The object also keeps up to two burned variants,
 * where a slot pointing at the object itself means that no separate copy exists.
 */
#include "visuals/GraphicObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "Projects/Objects/OBJECTSLAYER/DisplayObject.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/Matrix4.h"
#include "kernel/SimSettings.h"
#include "platform/log.h"
#include "visuals/Articulation.h"
#include "visuals/LightNameIndex.h"
#include "visuals/ViewSet.h"

namespace {

bool rendererUp() { return theCLTgenAPI && theCLTgenAPI->objectsLayerUp(); }

void removeNode(ModelFrame* node) {
    // Nothing is called for a null frame or once the renderer's layer is down, so models may be
    // destroyed after it.
    if (node && rendererUp()) theCLTgenAPI->removeObject(1, node);
}

// A model file's numbers are not trusted: a position that is not finite reads as the origin.
Vec3 positionOf(const ModelNodeRecord& r) {
    for (float v : r.position)
        if (!std::isfinite(v)) return Vec3();
    return Vec3(r.position[0], r.position[1], r.position[2]);
}

bool lightName(const char* name) {
    static const char kPrefix[] = "X3DS_LT_";
    // The comparison ignores case and stops at the first difference, so a shorter name ends at its
    // terminating zero.
    for (int i = 0; i < 8; ++i) {
        const char c = name[i];
        const char u = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        if (u != kPrefix[i]) return false;
    }
    return true;
}

// Bounded read of a record's name (the renderer terminates it, a fuzzed table may not).
std::string nameOf(const ModelNodeRecord& r) { return std::string(r.name, strnlen(r.name, sizeof r.name)); }

float wrapPi(float a) {
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 3.5
    // becomes about -2.78 and -3.5 about 2.78.
    a = std::fmod(a, 2.0f * 3.14159265358979f);
    if (a > 3.14159265358979f) a -= 2.0f * 3.14159265358979f;
    else if (a <= -3.14159265358979f) a += 2.0f * 3.14159265358979f;
    return a;
}

// v turned by t about the unit axis k.
Vec3 rotateAbout(const Vec3& v, const Vec3& k, float t) {
    // The share of v along k stays, and the rest turns in the plane across k. This holds only for
    // a k of length 1. Turning (0, 1, 0) about (0, 0, 1) by a quarter turn gives (-1, 0, 0).
    const float d = v.x * k.x + v.y * k.y + v.z * k.z;
    const float c = std::cos(t), s = std::sin(t);
    const Vec3 par(d * k.x, d * k.y, d * k.z);
    const Vec3 cross(k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x);
    return Vec3(par.x + c * (v.x - par.x) + s * cross.x, par.y + c * (v.y - par.y) + s * cross.y,
                par.z + c * (v.z - par.z) + s * cross.z);
}

// One switch for all models, read whenever lights are added to a view.
bool g_objectLights = true;

void writeChild(DisplayObject& e, int kind, void* handle, const Vec3& p, float first, float third, float second,
                int ownerKey, int parentKey) {
    // The entry is cleared first, so colour, gunFiring and unused8 must be set after this call.
    e = DisplayObject{};
    e.kind = kind;
    e.object = handle;
    e.x = p.x, e.y = p.y, e.z = p.z;
    // The angles arrive as pitch, yaw, roll, and the display takes roll with the opposite sign.
    // The root entry in addToView is written the same way.
    e.pitch = first, e.heading = third, e.roll = -second;
    e.objectId = ownerKey;
    e.parentId = parentKey;
    e.childrenFlag = 0;
    e.active = 1;
}

}  // namespace

bool GraphicObject::objectLightsEnabled() { return g_objectLights; }
void GraphicObject::setObjectLightsEnabled(bool on) { g_objectLights = on; }

GraphicSubpart::GraphicSubpart(const GraphicObject& owner, int code, ModelFrame* node) {
    // Range, kind and id are copied from the owner at this moment, so the owner must have them set
    // before it builds its subparts.
    setRange(owner.nearDistance(), owner.farDistance());
    setInfo(owner.drawKind(), owner.representationId(), code, owner.furtherWord());
    setFrame(node);
    setName("Subpart (graphic object child)");
}

GraphicObject::GraphicObject() {
    initPylonDefaults();
    resetVariants();
}

GraphicObject::GraphicObject(int representationId, int drawKind) {
    setInfo(drawKind, representationId, 0, 0);
    initPylonDefaults();
    resetVariants();
}

GraphicObject::GraphicObject(ModelFrame* primitive, int drawKind, int representationId) {
    setInfo(drawKind, representationId, 0, 1);
    setFrame(primitive);
    initPylonDefaults();
    resetVariants();
}

GraphicObject::GraphicObject(ModelFrame* frame, int drawKind, int representationId, int further, float nearDistance,
                             float farDistance, const NodeNameDictionary* dictionary, const ModelNodeRecord* nodes,
                             int nodeCount) {
    // Info and range come before buildFromNodes because each subpart copies them. The pylon
    // default also comes first, since the build replaces it only when the model has a node for it.
    setInfo(drawKind, representationId, 0, further);
    setFrame(frame);
    setRange(nearDistance, farDistance);
    initPylonDefaults();
    resetVariants();
    buildFromNodes(nodes, dictionary, nodeCount);
}

GraphicObject::~GraphicObject() {
    for (ModelFrame*& n : _nodes) {
        removeNode(n);
        n = nullptr;
    }
    for (GraphicObject*& b : _burned) {
        // A slot may hold the object itself, which must not be deleted from its own destructor.
        if (b && b != this) {
            removeNode(b->frame());
            delete b;
        }
        b = nullptr;
    }
}

void GraphicObject::initPylonDefaults() { _pylon = Vec3(0.0f, 0.0f, readSimSettingFloat("Misc", "PilonDefaultZ", 5.0f)); }

void GraphicObject::resetVariants() {
    for (GraphicObject*& b : _burned) {
        if (b && b != this) {
            removeNode(b->frame());
            delete b;
        }
        b = nullptr;
    }
}

ModelNodeRecord GraphicObject::findNodeRecord(int code) const {
    // Searches in table order, so it finds the same record as buildFromNodes when a code occurs
    // twice. Without a match the result has an empty name and a null frame.
    if (_dictionary)
        for (int i = 0; i < int(_nodeTable.size()); ++i) {
            auto it = _dictionary->find(nameOf(_nodeTable[i]));
            if (it != _dictionary->end() && it->second == code) return _nodeTable[i];
        }
    ModelNodeRecord empty;
    empty.name[0] = 0;
    empty.frame = nullptr;
    return empty;
}

Vec3 GraphicObject::nearestKeyNode(int key) const {
    auto it = _extra.find(key);
    // A zero vector stands for a missing entry; addNearParts takes it to mean that the part has no
    // axis of its own.
    return it == _extra.end() ? Vec3() : it->second;
}

void GraphicObject::addSubpart(std::unique_ptr<GraphicSubpart> subpart, const Pose& pose, int state) {
    if (!subpart) return;
    subpart->pivot = pose.position;
    subpart->attitude = pose.angles;
    subpart->state = state;
    if (_subparts.empty()) _subparts.reserve(10);
    _subparts.push_back(std::move(subpart));
}

void GraphicObject::buildFromNodes(const ModelNodeRecord* nodes, const NodeNameDictionary* dictionary, int nodeCount) {
    if (!nodes) return;
    if (nodeCount > kMaxNodes) {
        static bool told = false;
        // The warning is given once for the whole run, not once for each model.
        if (!told) plat::log::warning("model %d: %d nodes, the first %d kept", representationId(), nodeCount, kMaxNodes);
        told = true;
        nodeCount = kMaxNodes;
    }
    if (nodeCount < 0) nodeCount = 0;
    // The registry's table is refilled for the next model: the object keeps its own copy.
    _nodeTable.assign(nodes, nodes + nodeCount);
    // Only the pointer is kept, so the dictionary must outlive this object for findNodeRecord to
    // work.
    _dictionary = dictionary;

    // The first record of each code, in table order.
    std::map<int, int> first;
    if (dictionary)
        for (int i = 0; i < nodeCount; ++i) {
            auto it = dictionary->find(nameOf(nodes[i]));
            if (it != dictionary->end()) first.emplace(it->second, i);
        }
    auto record = [&](int code) -> const ModelNodeRecord* {
        auto it = first.find(code);
        // The result points into the caller's table and is good only during this build.
        return it == first.end() ? nullptr : &nodes[it->second];
    };
    auto exists = [&](int code) {
        const ModelNodeRecord* r = record(code);
        // Stricter than record: the node must also have a frame.
        return r && r->frame;
    };

    for (int code = 0; code < kNodeSlots; ++code) _nodes[code] = record(code) ? record(code)->frame : nullptr;

    auto addPart = [&](int code) {
        const ModelNodeRecord* r = record(code);
        if (!r || !r->frame) return;
        const Vec3 up(r->up[0], r->up[1], r->up[2]), forward(r->forward[0], r->forward[1], r->forward[2]);
        EulerAngles a = lookAtAngles(up, forward);
        // Up and forward vectors that give no usable direction can yield an angle that is not
        // finite; each such angle becomes 0 and the others stay.
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(a[k].value())) a[k] = Angle(0.0f);
        addSubpart(std::make_unique<ModelNodeSubpart>(*this, code, r->frame), Pose(positionOf(*r), a), 1);
    };
    for (int code = 1; code <= 105; ++code) addPart(code);
    // Codes 102 and 103 were already added by the loop above, so such a model holds two subparts
    // of each. The search below changes only the first one to kind 9, and the second keeps the
    // model's draw kind.
    for (int code : {102, 128, 129, 103, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139}) addPart(code);

    // Engines: the first left and right engine parts draw the nozzle.
    GraphicSubpart* left = nullptr;
    GraphicSubpart* right = nullptr;
    for (auto& s : _subparts) {
        if (!left && s->code() == 102) left = s.get();
        if (!right && s->code() == 103) right = s.get();
    }
    if (left) {
        left->setDrawKind(9);
        const ModelNodeRecord* n107 = record(107);
        // The distance along z between the left engine and node 107, or to z = 0 when that node is
        // missing. With the engine at -4 and the node at -6 it is 2. The right engine gets kind 9
        // only when there is a left one.
        _nozzleDepth = std::fabs(left->pivot.z - (n107 ? n107->position[2] : 0.0f));
        if (right) right->setDrawKind(9);
    }

    // Nodes 109 to 122 are stored under keys 106 to 119, with the origin for a missing one.
    for (int code = 109; code <= 122; ++code) _extra[code - 3] = exists(code) ? positionOf(*record(code)) : Vec3();
    if (exists(kWingRightNode)) {
        _hasWingTips = 1;
        _wingRight = positionOf(*record(kWingRightNode));
        _wingLeft = record(kWingLeftNode) ? positionOf(*record(kWingLeftNode)) : Vec3();
    }
    _height = exists(kHeightNode) ? record(kHeightNode)->position[2] : 0.0f;
    // The pylon node takes precedence over the camera node; with neither, the default from the
    // settings stays.
    if (exists(kPylonNode)) _pylon = positionOf(*record(kPylonNode));
    else if (exists(kCameraNode)) _pylon = positionOf(*record(kCameraNode));

    // Axes: the unit vector between each marker pair, from the marker nearer the origin.
    for (int b = 1; b <= 105; ++b)
        for (int p = 0; p < 4; ++p) {
            // Each part code has up to four marker pairs. For b = 1 the first pair is 144 and 250,
            // stored under key 1, and the second is 356 and 462, stored under key 107.
            // addNearParts looks up an axis by the part's code, which for codes 1 to 105 is the
            // pair with p = 0.
            const ModelNodeRecord* m1 = record(b + 143 + 212 * p);
            if (!m1 || !m1->frame) continue;
            const ModelNodeRecord* m2 = record(b + 249 + 212 * p);
            // A missing second marker counts as the origin, so the axis then points from the
            // origin to the first marker.
            const Vec3 a = positionOf(*m1), c = m2 ? positionOf(*m2) : Vec3();
            const float da = a.x * a.x + a.y * a.y + a.z * a.z, dc = c.x * c.x + c.y * c.y + c.z * c.z;
            // Swapping the two markers gives the same axis, because the direction runs from the
            // nearer to the farther one. Markers at (0, 0, 1) and (0, 0, 3) give (0, 0, 2), which
            // becomes (0, 0, 1).
            Vec3 d = da > dc ? Vec3(a.x - c.x, a.y - c.y, a.z - c.z) : Vec3(c.x - a.x, c.y - a.y, c.z - a.z);
            const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            // Markers at the same place have no direction and give the zero vector, which means no
            // axis.
            d = len > 0.0f && std::isfinite(len) ? Vec3(d.x / len, d.y / len, d.z / len) : Vec3();
            _extra[b + 106 * p] = d;
            // The markers serve only to measure the axis, so their frames leave the renderer
            // afterwards and must not be drawn.
            removeNode(m1->frame);
            if (m2) removeNode(m2->frame);
        }
    buildLights(nodes, nodeCount);
}

void GraphicObject::buildLights(const ModelNodeRecord* nodes, int nodeCount) {
    if (!nodes) return;
    nodeCount = std::clamp(nodeCount, 0, kMaxNodes);
    std::map<std::string, LightRecord> firsts;
    std::vector<LightRecord> seconds;
    for (int i = 0; i < nodeCount; ++i) {
        const std::string name = nameOf(nodes[i]);
        // The length test comes first so that lightName has eight characters to compare.
        if (name.size() < 8 || !lightName(name.c_str())) continue;
        LightRecord l;
        l.pose.position = positionOf(nodes[i]);
        l.node = nodes[i].frame;
        l.parseNodeName(name);
        if (l.name.empty()) continue;
        // The second light of a pair has to wait, since its first may come later in the table. Of
        // several firsts with the same name the last one counts.
        if (l.firstOfPair) firsts[l.name] = l;
        else if (l.secondOfPair) seconds.push_back(l);
        else addLight(l);
    }
    for (LightRecord& l : seconds) {
        auto it = firsts.find(l.name);
        // The light sits at the second node and points at the first, or at the origin when no
        // first was found. A target 10 ahead along y and 10 higher gives a pitch of 45 degrees and
        // a yaw of 0.
        const Vec3 aim = it == firsts.end() ? Vec3() : it->second.pose.position;
        const float dx = aim.x - l.pose.position.x, dy = aim.y - l.pose.position.y, dz = aim.z - l.pose.position.z;
        // atan2 for both: a pair straight along x or z divides by zero with a plain tangent.
        l.pose.angles.pitch = Angle(wrapPi(std::atan2(dz, std::sqrt(dx * dx + dy * dy))));
        l.pose.angles.yaw = Angle(wrapPi(std::atan2(dx, dy)));
        l.type = LightRecord::kDirectionalPair;
        addLight(l);
    }
}

void GraphicObject::addLight(const LightRecord& light) {
    int index = LightNameIndex::indexOf(light.name);
    // The index comes from the light's name and starts at 1, so the vector can have empty gaps.
    // Index 5 on a model with two entries grows it to five, and a second light of the same name
    // replaces the first.
    if (static_cast<int>(_lights.size()) < index) _lights.resize(static_cast<size_t>(index));
    _lights[static_cast<size_t>(index - 1)] = light;
}

LightRecord GraphicObject::lightAt(int index) const {
    // Index 0 and indices past the end answer a default record, so callers need no range check.
    if (index <= 0 || index > static_cast<int>(_lights.size())) return LightRecord();
    return _lights[static_cast<size_t>(index - 1)];
}

int GraphicObject::lightIndexByName(const std::string& name) { return LightNameIndex::find(name); }

std::set<int> GraphicObject::declaredLights() const {
    std::set<int> result;
    // Gaps left by addLight are skipped; the numbers returned are the ones lightAt takes.
    for (size_t i = 0; i < _lights.size(); ++i)
        if (!_lights[i].isEmpty()) result.insert(int(i) + 1);
    return result;
}

GraphicObject* GraphicObject::burnedVariant(int slot, float fraction) {
    if (slot < 0 || slot > 1) return nullptr;
    GraphicObject* fallback = defaultGraphicObject();
    // A model that shares its frame with the default object gets no copy of its own. The frame
    // must not be null, otherwise frameless models would match a frameless default.
    if (fallback && fallback != this && fallback->frame() && fallback->frame() == frame()) {
        if (_burned[slot] && _burned[slot] != this) delete _burned[slot];
        _burned[slot] = this;
        return this;
    }
    // The variant is made once and kept, so fraction matters only on the call that makes it; later
    // calls get the same object until resetVariants.
    if (!_burned[slot]) {
        ModelFrame* copy = frame() && rendererUp() ? theCLTgenAPI->getFramePrimitive(frame(), fraction) : nullptr;
        // Without a frame to copy the model serves as its own damaged copy.
        _burned[slot] = copy ? new GraphicObject(copy, drawKind(), representationId()) : this;
    }
    return _burned[slot];
}

int GraphicObject::addToView(const EntityDrawState& entity, int ownerKey, const Pose& placement, double time,
                             ViewSet& view, int level, int state) const {
    const int kind = drawKind();
    // A polygon model needs its frame; a bullet, a flare and an effect source are drawn from
    // their placement alone.
    void* handle = frame();
    // Kind 1 passes only with a frame, kinds 4 to 6 pass with or without one, and every other kind
    // is refused with -1.
    if (kind == 1 ? !handle : (kind < 4 || kind > 6)) return -1;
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
    // The root's place in the model list, which is the return value.
    const int root = view.modelCount - 1;
    // Level 1 asks the articulation about each part. Level 2 draws the parts at their pivots with
    // zero angles and does not ask it. Other levels leave the root alone in the view.
    if (level == 1) {
        addNearParts(entity, time, view, ownerKey);
    } else if (level == 2) {
        for (const auto& s : _subparts) {
            if (!s->state) continue;
            DisplayObject* c = view.appendPart();
            // A full part list ends the parts but not the function, so the root's index is still
            // returned.
            if (!c) break;
            writeChild(*c, s->drawKind(), s->frame(), s->pivot, 0.0f, 0.0f, 0.0f, ownerKey, ownerKey);
        }
        if (!_subparts.empty() && g_objectLights) addLights(entity, view, ownerKey);
    }
    if ((level == 1 || level == 2) && entity.stores) addStoreEntries(*entity.stores, root, view, ownerKey);
    return root;
}

void GraphicObject::addLights(const EntityDrawState& entity, ViewSet& view, int parentKey) const {
    for (size_t i = 0; i < _lights.size(); ++i) {
        const LightRecord& l = _lights[i];
        // Light numbers start at 1 here as in addLight, and the entity's switches and the
        // articulation's angles use the same number.
        const int index = int(i) + 1;
        if (l.isEmpty() || !entity.isLightOn(index)) continue;
        DisplayObject* c = view.appendPart();
        if (!c) return;
        float pitch = l.pose.angles.pitch.value(), yaw = l.pose.angles.yaw.value();
        if (l.rotates() && entity.articulation) {
            // The rotation is added to the light's built-in direction, x to pitch and z to yaw.
            // Asking creates a zero entry for a light that was not turned yet.
            const Vec3& a = entity.articulation->lightAngles(index);
            pitch += a.x, yaw += a.z;
        }
        writeChild(*c, l.type, l.node, l.pose.position, pitch, yaw, l.pose.angles.roll.value(), parentKey, parentKey);
        c->colour = l.colour;
        // For a light this field carries its size, limited to what a byte holds: 300 is stored as
        // 255.
        c->gunFiring = uint8_t(std::clamp(l.size, 0, 255));
        c->unused8 = 1;
    }
}

void GraphicObject::addNearParts(const EntityDrawState& entity, double time, ViewSet& view, int parentKey) const {
    // Without an articulation the near level adds neither parts nor lights.
    if (!entity.articulation || _subparts.empty()) return;
    // Lights go in before the parts here, so they get their places first when the part list is
    // nearly full; at level 2 the parts come first.
    if (g_objectLights) addLights(entity, view, parentKey);
    for (const auto& s : _subparts) {
        if (!s->state) continue;
        // These starting values matter: a rule that leaves visible and position alone gets the
        // part drawn at its pivot.
        int visible = 1, extra = 0;
        Vec3 position = s->pivot;
        ChannelValues values;
        entity.articulation->channelValues(time, s->code(), visible, position, values, extra);
        if (!visible) continue;
        float first = s->attitude.pitch.value(), second = s->attitude.roll.value(), third = s->attitude.yaw.value();
        if (values.count > 0) {
            // Only the first angle is used; further values pushed by an articulation have no
            // effect here.
            const float t = values.value[0];
            const Vec3 k = nearestKeyNode(s->code());
            if (k.x == 0.0f && k.y == 0.0f && k.z == 0.0f) {
                // Without an axis the angle is simply added to the stored roll.
                second = wrapPi(second + t);
            } else {
                // The y axis and the negative x axis are turned about k, and pitch, heading and
                // roll are then read back from where they end up. These replace the stored
                // attitude instead of adding to it. With k = (1, 0, 0) and t = 0.5 the y axis
                // becomes (0, cos 0.5, sin 0.5), which gives pitch 0.5, heading 0 and roll 0.
                const Vec3 u = rotateAbout(Vec3(0, 1, 0), k, t), b = rotateAbout(Vec3(-1, 0, 0), k, t);
                // Rounding can push the value slightly past 1, where asin would give no number;
                // the clamp prevents that, as it does for acos below.
                const float a = std::asin(std::clamp(u.z, -1.0f, 1.0f));
                // An axis pointing straight up or down has no heading, so 0 is taken.
                const float h = u.x == 0.0f && u.y == 0.0f ? 0.0f : std::atan2(u.x, u.y);
                const float ch = std::cos(h), sh = std::sin(h), ca = std::cos(a), sa = std::sin(a);
                // m = b through the rows of the heading-and-pitch rotation.
                const float mx = b.x * ch + b.y * -sh;
                const float mz = b.x * -sh * sa + b.y * -ch * sa + b.z * ca;
                // acos gives only 0 to pi, so the sign comes from mz. With k = (0, 1, 0), a turn
                // of 0.5 gives mz above 0 and roll 0.5, while -0.5 gives mz below 0 and roll -0.5.
                float r = std::acos(std::clamp(-mx, -1.0f, 1.0f));
                if (mz < 0.0f) r = -r;
                first = a, third = h, second = r;
            }
        }
        DisplayObject* c = view.appendPart();
        if (!c) return;
        writeChild(*c, s->drawKind(), s->frame(), position, first, third, second, parentKey, parentKey);
        // Carries the articulation's extra value, cut to one byte; for the engine codes of a
        // flying aircraft that is parameter 17.
        c->unused8 = uint8_t(extra);
    }
}

void GraphicObject::addStoreEntries(const std::vector<StoreEntry>& stores, int, ViewSet& view, int parentKey) const {
    for (const StoreEntry& s : stores) {
        // A store without a model or a frame is skipped and takes no part entry.
        if (!s.model || !s.model->frame()) continue;
        DisplayObject* c = view.appendPart();
        if (!c) return;
        // Unlike parts and lights, a store gets its own place in the part list as object id
        // instead of the owner's key; the owner's key remains its parent. The count is read after
        // the entry was appended.
        writeChild(*c, s.model->drawKind(), s.model->frame(), s.position, 0, 0, 0, view.partCount - 1, parentKey);
    }
}

namespace {
GraphicObject* g_defaultObject = nullptr;
}  // namespace

GraphicObject* defaultGraphicObject() {
    // Made on the first call and not deleted, so pointers to it stay valid until the program ends.
    // It is made even when another default has been set.
    static GraphicObject* builtIn = new GraphicObject();
    return g_defaultObject ? g_defaultObject : builtIn;
}

// The object is not taken over, so the caller must keep it alive while it is the default. Null
// brings the built-in one back.
void setDefaultGraphicObject(GraphicObject* object) { g_defaultObject = object; }

GraphicObject* emptyGraphicObject() {
    // A separate object from the built-in default, so setDefaultGraphicObject does not affect it.
    // Every call returns the same one, and callers must not delete it.
    static GraphicObject* object = new GraphicObject();
    return object;
}
