#include "MMotion/DogFightMotion.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

void DogFightMotion::setMotionParams(CEntity* target) {
    if (target && target->descriptor()) records[1 - recordIndex].targetId = records[recordIndex].targetId = target->descriptor()->getIdentity();
}
