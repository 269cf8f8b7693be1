#include "Weapons/CraterManager.h"

#include "CEntity/CEntity.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"

CraterManager::CraterManager() : _craterHeight(readSimSettingFloat("SFX", "CraterHeight", 0.1f)) {}

void CraterManager::addCrater(float x, float y) {
    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f;
    _placed.push_back(Vec3(x, y, ground + _craterHeight));
}

CraterManager& CraterManager::instance() {
    static CraterManager m;
    return m;
}

void CraterManager::registerCrater(CEntity* crater) {
    if (crater && crater->descriptor()) _craters.push_back(crater->descriptor()->id);
}
