#include "CEntity/CollisionEngine.h"

#include <cmath>

CollisionEngine::CollisionEngine() : table_(std::make_unique<CollisionObjectTable>()) { init(true, false); }

CollisionEngine::~CollisionEngine() = default;

int CollisionEngine::init(bool useShapes, bool secondFlag) {
    if (!shapes_) shapes_ = std::make_unique<CollisionShapeSet>();
    table_->useShapes = useShapes;
    table_->secondFlag = secondFlag;
    return 1;
}

int CollisionEngine::reset() {
    table_->clear();
    if (!shapes_) return 0;
    shapes_->removeAllInstances();
    return 1;
}

void CollisionEngine::copyPose(CollisionObject& rec, const CollisionPose& pose) {
    rec.position = pose.position;
    rec.orientation = pose.orientation;
    rec.attitude = pose.attitude;
}

int CollisionEngine::add(const float* vertices, int vertexCount, std::string_view shapeName,
                         const CollisionPose& pose, std::uint32_t mask, std::uint32_t cls, bool active, int detail,
                         const CollisionActiveParams* params) {
    CollisionObjectTable& t = *table_;
    const int index = t.freeIndex();
    if (index < 0) return kTableFull;

    CollisionObject rec;
    rec.id = index;
    rec.active = active;
    rec.mask = mask;
    rec.cls = cls;
    copyPose(rec, pose);
    if (params) rec.reserved = params->kind;

    CollisionShapeInstance* inst =
        shapes_ ? shapes_->instanceFor(vertices, vertexCount, shapeName, index, detail < 1 ? 0 : detail) : nullptr;
    if (inst) inst->setPose(pose);
    rec.shape = inst;

    t.records[static_cast<std::size_t>(index)] = rec;
    if (index == t.count) ++t.count;
    if (active)
        t.active.push_back({params ? *params : CollisionActiveParams(), index});
    else
        t.passive.push_back(index);

    CollisionObject& stored = t.records[static_cast<std::size_t>(index)];
    stored.size = size(stored);
    stored.radius = std::sqrt(squaredRadius(stored));
    if (stored.shape && (!t.useShapes || detail < 0)) {
        shapes_->removeInstance(index);
        stored.shape = nullptr;
    }
    return index;
}

const CollisionObject* CollisionEngine::object(int id) const {
    return table_->isValid(id) ? &table_->records[static_cast<std::size_t>(id)] : nullptr;
}

int CollisionEngine::update(int id, const CollisionPose& pose, const CollisionMotion& motion) {
    if (!table_->isValid(id)) return 0;
    CollisionObject& rec = table_->records[static_cast<std::size_t>(id)];
    copyPose(rec, pose);
    if (rec.shape) rec.shape->setPose(pose);
    rec.velocity = motion.velocity;
    rec.speed = motion.speed;
    return 1;
}

int CollisionEngine::setActiveParams(int id, const CollisionActiveParams& params) {
    if (!table_->isValid(id)) return 0;
    for (auto& e : table_->active)
        if (e.index == id) {
            e.params = params;
            return 1;
        }
    return 0;
}

int CollisionEngine::remove(int id) {
    if (!table_->isValid(id)) return 0;
    CollisionObject& rec = table_->records[static_cast<std::size_t>(id)];
    rec.id = CollisionObject::kRemoved;
    if (rec.shape) shapes_->removeInstance(id);
    rec.shape = nullptr;
    table_->dropFromLists(id);
    return 1;
}

void CollisionEngine::rebuildCandidates() {
    CollisionObjectTable& t = *table_;
    t.candidates.clear();
    t.isCandidate.fill(false);
    auto consider = [&t](const CollisionObject& a, int bIndex, float reachSq) {
        if (bIndex == a.id || t.isCandidate[static_cast<std::size_t>(bIndex)]) return;
        const CollisionObject& b = t.records[static_cast<std::size_t>(bIndex)];
        if (squaredDistance(a.position, b.position) < reachSq) {
            t.candidates.push_back(bIndex);
            t.isCandidate[static_cast<std::size_t>(bIndex)] = true;
        }
    };
    for (const auto& ea : t.active) {
        const CollisionObject& a = t.records[static_cast<std::size_t>(ea.index)];
        const float reach = 2.0f * (a.speed + kCandidateReach);
        const float reachSq = reach * reach;
        for (const auto& eb : t.active) consider(a, eb.index, reachSq);
        for (int b : t.passive) consider(a, b, reachSq);
    }
}

bool CollisionEngine::testPair(CollisionObject& a, CollisionObject& b, CollisionPair& result) {
    if (!table_->isValid(a.id) || !table_->isValid(b.id) || a.id == b.id) return false;
    const float reach = a.radius + b.radius;
    if (!(squaredDistance(a.position, b.position) < reach * reach)) return false;
    result = CollisionPair();
    result.idA = a.id;
    result.idB = b.id;
    if (a.shape && b.shape) {
        CollisionShapeInstance& ia = *a.shape;
        CollisionShapeInstance& ib = *b.shape;
        ia.position = a.position; ia.orientation = a.orientation; ia.attitude = a.attitude;
        ib.position = b.position; ib.orientation = b.orientation; ib.attitude = b.attitude;
        ia.rebuildOrientation();
        ib.rebuildOrientation();
        if (!CollisionShapeSet::overlap(ia, ib, result)) return false;
    }
    return true;
}

int CollisionEngine::detect(std::span<CollisionPair> pairs, int& count, float time, int /*flag*/) {
    for (auto& p : pairs) p = CollisionPair();
    count = 0;
    working_ = CollisionPair();
    CollisionObjectTable& t = *table_;
    if (t.lastRebuild + kRebuildInterval < time) {
        rebuildCandidates();
        t.lastRebuild = time;
    }
    const int capacity = static_cast<int>(pairs.size());
    for (const auto& ea : t.active) {
        CollisionObject& a = t.records[static_cast<std::size_t>(ea.index)];
        for (int bIndex : t.candidates) {
            CollisionObject& b = t.records[static_cast<std::size_t>(bIndex)];
            if (a.id == b.id || (b.cls & a.mask) == 0) continue;
            if (!testPair(a, b, working_)) continue;
            if (count == capacity) return count;
            pairs[static_cast<std::size_t>(count++)] = working_;
        }
    }
    return count;
}

bool CollisionEngine::lowestPoint(int id, Vec3& world, Vec3& local) {
    if (!table_->isValid(id) || !shapes_) return false;
    return shapes_->lowestPoint(id, world, local);
}

bool CollisionEngine::verticesBelow(int id, std::vector<ShapeVertex>& result, float height, bool belowMode) {
    if (!table_->isValid(id) || !shapes_) {
        result.clear();
        return false;
    }
    return shapes_->verticesBelow(id, result, height, belowMode);
}

bool CollisionEngine::contactVertices(int id, ShapeVertex* buffer, int& count, float height) {
    count = 0;
    if (!table_->isValid(id) || !shapes_) return false;
    return shapes_->contactVertices(id, buffer, count, height);
}

float CollisionEngine::squaredRadius(const CollisionObject& object) const {
    return object.shape ? CollisionShapeSet::squaredRadius(*object.shape) : 0.0f;
}

Vec3 CollisionEngine::size(const CollisionObject& object) const {
    return object.shape ? CollisionShapeSet::size(*object.shape) : Vec3();
}
