#include "MMotion/ChaseBehaviourMotion.h"

#include "MMotion/MotionStepEvent.h"
#include "kernel/DataStream.h"
#include "kernel/SimHelpers.h"

namespace {
void chaseUpdate(MotionModel& m, const SimTime& now) { static_cast<ChaseBehaviourMotion&>(m).updateStep(now); }
void chaseEntry(MotionModel& m, const SimTime& now) { static_cast<ChaseBehaviourMotion&>(m).scriptEntry(now); }
}  // namespace

ChaseBehaviourMotion::ChaseBehaviourMotion(int category, MMotion* owner, const char* header, const char* updateName,
                                           const char* entryName)
    : ProfileMotion(kType, category, owner), _header(header), _updateName(updateName), _entryName(entryName) {
    seedSimRandom();
    randomSeedValue = simRandom();
}

ChaseBehaviourMotion::~ChaseBehaviourMotion() {
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(entryEventId);
}

void ChaseBehaviourMotion::startModelMotion(const SimTime& time, const Pose& pose, const Vec3& velocity) {
    ProfileMotion::startModelMotion(time, pose.position, pose.angles, velocity);
    records[recordIndex].time = time;
    records[recordIndex].pose = pose;
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(entryEventId);
    updateEventId = MotionStepEvent::schedule(this, chaseUpdate, _header, _updateName, time.seconds() + 1.0, 1.0);
    entryEventId = MotionStepEvent::schedule(this, chaseEntry, _header, _entryName, time.seconds(), 0.0);
}

void ChaseBehaviourMotion::stopModelMotion(const SimTime& time) {
    MotionStepEvent::cancel(updateEventId);
    MotionStepEvent::cancel(entryEventId);
    ProfileMotion::stopModelMotion(time);
}

void ChaseBehaviourMotion::writeState(DataStream& s) const {
    const ChaseBehaviourState& r = current();
    s.writeDouble(r.time.seconds());
    s.writePose(r.pose);
    s.writeInt(r.fireCondition);
}
