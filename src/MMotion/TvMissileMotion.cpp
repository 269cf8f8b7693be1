#include "MMotion/TvMissileMotion.h"

#include "MMotion/MMotion.h"
#include "MMotion/MotionStepEvent.h"
#include "kernel/DataStream.h"

TvMissileMotion::TvMissileMotion(int category, MMotion* owner) : ProfileMotion(kType, category, owner) {
    ownerTag = owner ? owner->ownerTag() : nullptr;
    setMotionParams(Vec3());
}

TvMissileMotion::~TvMissileMotion() { MotionStepEvent::cancel(updateEventId); }

void TvMissileMotion::freezeMotion(const SimTime& time) {
    ProfileMotion::freezeMotion(time);
    if (_owner) _owner->recordStateQuery();
}

void TvMissileMotion::resumeMotion(const SimTime& time) {
    ProfileMotion::resumeMotion(time);
    if (_owner) _owner->recordStateQuery();
}

void TvMissileMotion::stopModelMotion(const SimTime& time) {
    startPosition = location(time).position;
    startTime = time;
    cleared = 0.0f;
    word = 0;
    MotionStepEvent::cancel(updateEventId);
    if (_owner) _owner->recordStateQuery();
}

void TvMissileMotion::writeState(DataStream& s) const {
    s.writeDouble(startTime.seconds());
    s.writeVec3(startPosition);
    s.writeVec3(aim);
    s.writeDouble(endTime.seconds());
}
