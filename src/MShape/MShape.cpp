#include "MShape/MShape.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityComponents.h"
#include "MShape/MShapeUpdateEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/SimObjectIndex.h"

namespace {
SphereRecord shapeVolumeAt(CEntity* entity, double time) {
    return entity->shape() ? entity->shape()->volumeAt(time) : SphereRecord();
}
// An entity entering the spatial index takes the volume its shape gives: linked with the shape,
// the index asks it.
[[maybe_unused]] const bool volumeSourceRegistered = (SimObjectIndex::setVolumeSource(shapeVolumeAt), true);
}  // namespace

namespace {
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

namespace {
// Freed blocks of the event's size, handed out again. Sanitized builds allocate each one, so
// that a use after free is still caught.
struct FreeBlocks {
    struct Block {
        Block* next;
    };
    Block* head = nullptr;
    ~FreeBlocks() {
        while (head) {
            Block* b = head;
            head = b->next;
            ::operator delete(b);
        }
    }
};
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kRecycle = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kRecycle = false;
#else
constexpr bool kRecycle = true;
#endif
#else
constexpr bool kRecycle = true;
#endif
thread_local FreeBlocks t_freeEvents;
}  // namespace

void* MShapeUpdateEvent::operator new(size_t size) {
    if (kRecycle && size == sizeof(MShapeUpdateEvent) && t_freeEvents.head) {
        FreeBlocks::Block* b = t_freeEvents.head;
        t_freeEvents.head = b->next;
        return b;
    }
    return ::operator new(size < sizeof(FreeBlocks::Block) ? sizeof(FreeBlocks::Block) : size);
}

void MShapeUpdateEvent::operator delete(void* p, size_t size) noexcept {
    if (!p) return;
    if (kRecycle && size == sizeof(MShapeUpdateEvent)) {
        auto* b = static_cast<FreeBlocks::Block*>(p);
        b->next = t_freeEvents.head;
        t_freeEvents.head = b;
        return;
    }
    ::operator delete(p);
}

int MShapeUpdateEvent::execute() {
    CEntity* e = _owner.get();
    if (e && e->shape() == _shape) e->shape()->update(simNow(), 1);
    return 0;
}

MShape::MShape(CEntity* owner, double minimumPeriod, float updateDistance)
    : _owner(owner), _updateDistance(updateDistance), _minPeriod(minimumPeriod) {}

MShape::~MShape() {
    // Neither the pending event nor the index may keep this shape's entity after it.
    cancelPending();
    if (_active && theSimObjectIndex) theSimObjectIndex->remove(_owner);
    _active = 0;
}

void MShape::cancelPending() {
    if (_pendingUpdate && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_pendingUpdate);
    _pendingUpdate = 0;
}

Pose MShape::ownerPose(double t) const {
    if (_owner && _owner->motion()) return entityComponents.motion.location(*_owner->motion(), SimTime(t));
    return _volume.pose();
}

void MShape::setBoundingVolume(const BoundingVolume& volume) {
    _volume = volume;
    _record = _volume.enclosing();
}

void MShape::placeVolume(const Pose& pose) {
    _volume.setPose(pose);
    // Only the centre follows the move: the radius may have been widened past the volume's own.
    _record.worldCentre = _volume.enclosing().worldCentre;
}

void MShape::moveTo(double t) { placeVolume(ownerPose(t)); }

SphereRecord MShape::volumeAt(double t) {
    if (t != kSimTimeNever) _record.worldCentre = ownerPose(t).position;
    return _record;
}

void MShape::activate() {
    if (_active) return;
    double now = simNow();
    if (theSimObjectIndex) theSimObjectIndex->add(_owner, now);
    _active = 1;
    _lastUpdateTime = now;
}

void MShape::deactivate() {
    if (!_active) return;
    cancelPending();
    if (theSimObjectIndex) theSimObjectIndex->remove(_owner);
    _active = 0;
}

void MShape::writeIndexEntry() {
    if (theSimObjectIndex) theSimObjectIndex->update(_owner, _record);
}

void MShape::moveToPose(double t, const Pose& pose) {
    if (!_active) return;
    if (vec3Distance(pose.position, _volume.pose().position) < kMoveThreshold) return;
    placeVolume(pose);
    writeIndexEntry();
    _lastUpdateTime = t;
}

void MShape::update(double t, int forced) {
    if (forced) t = simNow();
    if (!_active) {
        cancelPending();
        return;
    }
    Pose pose = ownerPose(t);
    bool movedFar = vec3Distance(pose.position, _volume.pose().position) >= kMoveThreshold;
    if (forced) {
        // The event that runs now is the pending one.
        _pendingUpdate = 0;
    } else if (movedFar) {
        cancelPending();
    } else if (_pendingUpdate) {
        return;
    }
    placeVolume(pose);
    writeIndexEntry();

    MMotion* motion = _owner ? _owner->motion() : nullptr;
    if (motion && theSimGameEventHandler) {
        double period = kMaxPeriod;
        const bool moving = entityComponents.motion.timeToTravel(*motion, t, _updateDistance, period);
        if (moving && period < _maxPeriod) {
            if (period < _minPeriod) period = _minPeriod;
// The event's own new and delete pair up; seeing through both, g++ takes the free list's
// recycling for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
            auto* ev = new MShapeUpdateEvent(EntityRef(_owner), this);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
            _pendingUpdate = theSimGameEventHandler->scheduleEvent(ev, t + period, 0.0);
            if (_pendingUpdate == 0) delete ev;
        }
    }
    _lastUpdateTime = t;
}
