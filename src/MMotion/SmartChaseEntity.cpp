#include "MMotion/SmartChaseEntity.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

void SmartChaseEntity::setMotionParams(CEntity* target, float v, float s, float d) {
    if (target && target->descriptor()) records[1 - recordIndex].targetId = records[recordIndex].targetId = target->descriptor()->getIdentity();
    value = v;
    speed = s;
    distance = d;
}
