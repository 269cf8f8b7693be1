#include "MMotion/YawMotion.h"

#include "CEntity/CEntity.h"
#include "MMotion/MotionStepEvent.h"
#include "kernel/EntityDescriptor.h"

YawMotion::~YawMotion() { MotionStepEvent::cancel(updateEventId); }

void YawMotion::setMotionParams(CEntity* target) {
    if (target && target->descriptor()) targetId = target->descriptor()->getIdentity();
}

void YawMotion::resumeMotion(const SimTime& time) {
    const double paused = time.seconds() - freezeTime.seconds();
    startTime += paused;
    turnStartTime += paused;
    turnEndTime += paused;
}
