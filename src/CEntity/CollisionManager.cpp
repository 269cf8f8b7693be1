/*
 * Keeps entities and engine object ids in two matching indexes, an array by id and a vector sorted
 * by entity pointer, which add, remove and clear change together. A frame step pushes fresh poses
 * into the engine, lets it fill a fixed pair buffer, turns the ids back into entities and then
 * calls both sides' collision components. Those calls may remove or delete entities or start
 * another step, so contacts are copied out first and checked again before use. Queries return
 * false or zero values for an unregistered entity.
 */
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityVisualSettings.h"

#include <algorithm>
#include <functional>
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/CollisionEngine.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityComponents.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityWorld.h"
#include "CEntity/ObjectType.h"
#include "MShape/MShape.h"
#include "kernel/BoundingVolume.h"
#include "kernel/EntityDescriptor.h"

CollisionManager* theCollisionManager = nullptr;

namespace {
int objectTypeOf(const CEntity* e) {
    const EntityDescriptor* d = e ? e->descriptor() : nullptr;
    return d ? d->id.objectType : 0;
}
}  // namespace

// Copies the identity while the entity still exists, so alive can later search the registry
// without touching a pointer that may be dangling.
CollisionManager::Party::Party(CEntity* e, int id) : entity(e), objectId(id) {
    if (const EntityDescriptor* d = e->descriptor()) {
        identity = d->id;
        hasIdentity = true;
    }
}

// Compares pointers only. An entity with an identity that was unregistered but not deleted still
// counts as alive, so its partner is still told of the contact.
bool CollisionManager::Party::alive(const CollisionManager& m) const {
    return hasIdentity ? EntityRegistry::findById(identity) == entity : registeredIn(m);
}

namespace {
// std::less gives a total order over unrelated pointers, which the built-in < does not promise and
// the binary searches need.
bool entityLess(const std::pair<const CEntity*, int>& e, const CEntity* key) { return std::less<const CEntity*>()(e.first, key); }
}  // namespace

CollisionManager::CollisionManager() : _engine(new CollisionEngine()) {
    _ready = true;
    _byEntity.reserve(CollisionObjectTable::kCapacity);
    _contacts.reserve(kPairCapacity);
}

CollisionManager::~CollisionManager() { delete _engine; }

int CollisionManager::detailFor(int objectType) {
    return (objectType == OT_AIRCRAFT || objectType == OT_CONTROLLED_AIRCRAFT) ? 4 : 0;
}

bool CollisionManager::followsMotion(int t) {
    // Type 0, which objectTypeOf returns for an entity without a descriptor, lies outside these
    // ranges, so update does not refresh such an entity.
    return (t >= 1 && t <= 6) || (t >= 8 && t <= 11) || t == 15 || t == 16 || (t >= 22 && t <= 25) || t == 28;
}

void CollisionManager::add(CEntity* entity, bool active) {
    if (!entity) return;
    // Dropping the old object first keeps one entry per entity; it also means an entity that has
    // lost its collision component ends up unregistered.
    if (objectOf(entity) >= 0) remove(entity);
    const EntityCollision* participant = entity->collision();
    if (!participant) return;

    CollisionPose pose;
    CollisionMotion motion;
    // The result is ignored: without a motion component the entity is registered with the default
    // pose and motion.
    entityState(entity, currentSimTime(), pose, motion);
    std::vector<float> vertices;
    const int vertexCount = entityModel(entity, vertices);
    const EntityDescriptor* descriptor = entity->descriptor();
    const std::string shapeName = descriptor ? descriptor->getText3() : std::string();

    const int id = _engine->add(vertexCount > 0 ? vertices.data() : nullptr, vertexCount, shapeName, pose,
                                participant->collisionMask(), participant->collisionClass(), active,
                                detailFor(objectTypeOf(entity)));
    if (id < 0 || id >= CollisionObjectTable::kCapacity) return;
    _byObject[static_cast<std::size_t>(id)] = entity;
    _idEnd = std::max(_idEnd, id + 1);
    _byEntity.insert(std::lower_bound(_byEntity.begin(), _byEntity.end(), entity, entityLess), {entity, id});
    const CollisionObject* rec = _engine->object(id);
    const Vec3 size = _engine->size(*rec);
    fitShapeRadius(entity, std::max({size.x, size.y, size.z}));
}

// The loop at the end lowers _idEnd past empty slots: with ids 0, 2 and 5 in use, removing 5 takes
// it from 6 to 3, while removing 2 leaves it at 6.
int CollisionManager::remove(CEntity* entity) {
    auto it = std::lower_bound(_byEntity.begin(), _byEntity.end(), entity, entityLess);
    if (it == _byEntity.end() || it->first != entity) return -1;
    _engine->remove(it->second);
    _byObject[static_cast<std::size_t>(it->second)] = nullptr;
    _byEntity.erase(it);
    while (_idEnd > 0 && !_byObject[static_cast<std::size_t>(_idEnd - 1)]) --_idEnd;
    return 0;
}

int CollisionManager::update(double time) {
    if (!_ready) return 0;
    // An inner step, started by a reaction, must leave _busy set for the outer one, so the earlier
    // value is kept and restored at the end.
    const bool nested = _busy;
    _busy = true;
    // In object-number order (fixed, unlike the entities' addresses), up to the last one in use.
    for (int id = 0; id < _idEnd; ++id) {
        CEntity* entity = _byObject[static_cast<std::size_t>(id)];
        if (!entity || !followsMotion(objectTypeOf(entity))) continue;
        CollisionPose pose;
        CollisionMotion motion;
        if (entityState(entity, time, pose, motion)) _engine->update(id, pose, motion);
    }
    int count = 0;
    _engine->detect(_pairs, count, static_cast<float>(time));

    // Resolve every pair before notifying: a reaction may unregister an entity and a new
    // registration may take its freed object id, which must not receive the old contact;
    // a reaction may also delete an entity, which must then not be handed to the other.
    // The member list is reused; a reaction that runs a frame step itself gets its own.
    std::vector<Contact> ownContacts;
    std::vector<Contact>& contacts = nested ? ownContacts : _contacts;
    contacts.clear();
    // Centres are copied too, because a nested step refills _pairs while the outer loop is still
    // notifying.
    for (int i = 0; i < count; ++i) {
        const CollisionPair& p = _pairs[static_cast<std::size_t>(i)];
        CEntity* a = entityOf(p.idA);
        CEntity* b = entityOf(p.idB);
        if (a && b) contacts.push_back({Party(a, p.idA), Party(b, p.idB), p.centreA, p.centreB});
    }
    for (const Contact& c : contacts) {
        if (!c.a.registeredIn(*this) || !c.b.registeredIn(*this)) continue;
        if (EntityCollision* ca = c.a.entity->collision()) ca->handleCollision(time, c.b.entity, c.centreA);
        if (!c.a.alive(*this) || !c.b.alive(*this)) continue;
        if (EntityCollision* cb = c.b.entity->collision()) cb->handleCollision(time, c.a.entity, c.centreB);
    }
    _busy = nested;
    return count;
}

int CollisionManager::objectOf(const CEntity* entity) const {
    auto it = std::lower_bound(_byEntity.begin(), _byEntity.end(), entity, entityLess);
    return it == _byEntity.end() || it->first != entity ? -1 : it->second;
}

CEntity* CollisionManager::entityOf(int objectId) const {
    if (objectId < 0 || objectId >= CollisionObjectTable::kCapacity) return nullptr;
    return _byObject[static_cast<std::size_t>(objectId)];
}

// Builds the orientation matrix from the angles and passes a default motion. For types that
// followsMotion accepts, the next update replaces this pose with the one from the motion
// component.
bool CollisionManager::setPose(CEntity* entity, float x, float y, float z, float pitch, float roll, float yaw) {
    const int id = objectOf(entity);
    if (id < 0) return false;
    CollisionPose pose;
    pose.position = Vec3(x, y, z);
    pose.attitude = Vec3(pitch, roll, yaw);
    pose.orientation = CollisionMatrix::fromAttitude(pitch, roll, yaw);
    return _engine->update(id, pose, CollisionMotion()) != 0;
}

bool CollisionManager::verticesBelow(CEntity* entity, std::vector<ShapeVertex>& result, float height,
                                     bool belowMode) {
    const int id = objectOf(entity);
    if (id < 0) return false;
    return _engine->verticesBelow(id, result, height, belowMode);
}

float CollisionManager::radiusSquared(CEntity* entity) const {
    const CollisionObject* rec = _engine->object(objectOf(entity));
    return rec ? _engine->squaredRadius(*rec) : 0.0f;
}

Vec3 CollisionManager::extents(CEntity* entity) const {
    const CollisionObject* rec = _engine->object(objectOf(entity));
    return rec ? _engine->size(*rec) : Vec3();
}

// Called from inside a reaction, this makes the remaining contacts of that step fail registeredIn
// and be skipped, unless their entities are registered again under the same ids.
void CollisionManager::clear() {
    _engine->reset();
    _byObject.fill(nullptr);
    _idEnd = 0;
    _byEntity.clear();
}

bool CollisionManager::entityState(CEntity* entity, double t, CollisionPose& pose, CollisionMotion& motion) {
    MMotion* m = entity->motion();
    if (!m) return false;
    // The motion answers its cached pose for the never-time itself.
    const MotionComponentRow& motions = entityComponents.motion;
    const Pose p = motions.location(*m, t);
    pose.position = p.position;
    // The rotation travels only in attitude here, whereas setPose fills both.
    pose.orientation = CollisionMatrix::identity();
    pose.attitude = Vec3(p.angles.pitch.value(), p.angles.roll.value(), p.angles.yaw.value());
    motion.velocity = motions.velocity(*m, t);
    motion.speed = motions.speed(*m, t);
    return true;
}

int CollisionManager::entityModel(CEntity* entity, std::vector<float>& out) {
    out.clear();
    EntityVisualSettings* visuals = entity->visualSettings();
    const GraphicObject* model = visuals ? visuals->mainModel() : nullptr;
    if (!model) return 0;
    // The first call has no buffer and only yields the count; the second fills the storage sized
    // from it.
    const int count = worldObjectVertices(model, nullptr);
    if (count <= 0) return 0;
    // Eight floats a vertex, so 100 vertices take 800; CollisionShape::build steps through them by
    // kModelVertexFloats, and the two strides must agree.
    out.resize(size_t(count) * 8);
    return worldObjectVertices(model, out.data());
}

namespace {
// A copy of a volume with a wider enclosing radius; the shape component keeps that radius
// in its cached record (moves only refresh the centre).
class WidenedVolume : public BoundingVolume {
public:
    WidenedVolume(const BoundingVolume& v, float radius) : BoundingVolume(v) { _enclosing.radius = radius; }
};
}  // namespace

void CollisionManager::fitShapeRadius(CEntity* entity, float largestExtent) {
    MShape* shape = entity->shape();
    // Widen only: a radius between half the extent and the extent already encloses the shape.
    const float half = largestExtent * 0.5f;
    // For a largest extent of 20 the half is 10: a radius of 8 is widened to 10, one of 12 stays.
    // The negated test also returns when either value is NaN.
    if (!shape || !(shape->volume().enclosing().radius < half)) return;
    shape->setBoundingVolume(WidenedVolume(shape->volume(), half));
}
