/*
 * Puts crater entities on the terrain and keeps them apart. A request passes a terrain type test
 * and a spacing test, then becomes a mission entity that is shown, indexed and registered for
 * collision. The spacing test asks the sim object index, not the manager's own lists, so a crater
 * counts only once it is indexed. The list of origins grows here as craters are made, while the
 * list of identities grows only through registerCrater.
 */
#include "Weapons/CraterManager.h"

#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityCollision.h"
#include "CEntity/EntityVisualSettings.h"
#include "MShape/MShape.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/MissionContext.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/SimSettings.h"
#include "mission/EntityDescription.h"

namespace {
CraterManager* g_instance = nullptr;

// Finds an indexed crater whose centre lies within the spacing of the point.
class CraterNearby : public SimObjectVisitor {
public:
    explicit CraterNearby(const Vec3& at) : _at(at) {}
    void start() override { found = false; }
    void add(CEntity* e) override {
        if (found || !e || !e->descriptor()) return;
        const EntityId& id = e->descriptor()->id;
        // Either identity field may mark a crater, so both are compared.
        if (id.objectType != CraterManager::kCraterType && id.parentType != CraterManager::kCraterType) return;
        // The distance is measured in three dimensions and the limit is inclusive: a crater 6 m
        // away and 8 m lower is exactly 10 m off and still blocks.
        const SphereRecord* r = theSimObjectIndex ? theSimObjectIndex->recordOf(e) : nullptr;
        // The index's match is a loose one; the spacing is measured.
        if (r && (r->worldCentre - _at).length() <= CraterManager::kSpacing) found = true;
    }
    bool found = false;

private:
    Vec3 _at;
};
}  // namespace

CraterManager::CraterManager() : _craterHeight(readSimSettingFloat("SFX", "CraterHeight", 0.1f)) {}

CraterManager& CraterManager::instance() {
    if (!g_instance) g_instance = new CraterManager;
    return *g_instance;
}

void CraterManager::destroyInstance() {
    delete g_instance;
    g_instance = nullptr;
}

void CraterManager::createCraterOnTerrain(float x, float y) {
    // With ground at 120 m and the default height of 0.1, the origin lies at 120.1 m. Without the
    // terrain interface the ground counts as 0.1 m.
    const float ground = theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.1f;
    createCrater(x, y, ground + _craterHeight);
}

bool CraterManager::craterNear(const Vec3& at) const {
    // Without an index no neighbour can be found, so the spacing rule lets the crater through.
    if (!theSimObjectIndex) return false;
    SphereRecord query;
    query.radius = kSpacing;
    query.worldCentre = at;
    CraterNearby v(at);
    theSimObjectIndex->forEachMatching(query, v);
    return v.found;
}

void CraterManager::createCrater(float x, float y, float z) {
    if (theCLTgenAPI && theCLTgenAPI->getTerrainType(x, y, kNoCraterTerrain)) return;
    const Vec3 at(x, y, z);
    if (craterNear(at)) return;
    EntityDescription d;
    d.baseObjectName = "Crater";
    // The count makes the name: the first is "Crater0", and clear() starts the numbers over.
    d.name = "Crater" + std::to_string(_craterCount);
    d.displayName = "Crater";
    d.pose = Pose(at, EulerAngles());
    d.isGroundObject = true;
    d.unusedInt = 100;
    d.unusedFloat = 3.0f;
    d.appearOnTsd = true;
    d.passFailTerms = 2;
    CEntity* crater = missionContext() ? missionContext()->createEntity(d) : nullptr;
    if (crater) {
        const double now = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
        if (crater->visualSettings()) crater->visualSettings()->show();
        if (crater->shape()) crater->shape()->update(now, 1);
        if (theSimObjectIndex) theSimObjectIndex->add(crater, now);
        if (crater->collision()) crater->collision()->registerEntity(1);
    }
    _placed.push_back(at);
    ++_craterCount;
}

void CraterManager::registerCrater(CEntity* crater) {
    if (crater && crater->descriptor()) _craters.push_back(crater->descriptor()->id);
}
