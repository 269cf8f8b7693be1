#include "Weapons/CraterManager.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

CraterManager& CraterManager::instance() {
    static CraterManager m;
    return m;
}

void CraterManager::registerCrater(CEntity* crater) {
    if (crater && crater->descriptor()) _craters.push_back(crater->descriptor()->id);
}
