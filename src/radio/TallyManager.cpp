/*
 * Makes the player's flight call out enemy aircraft near it. A run draws one member as the
 * speaker, collects what lies within the search radius round it, filters that through isCandidate
 * and plays a phrase for the aircraft the flight has not called before. The calls made and the
 * last aircraft called are kept at file level and outlast a run until forgetCalls clears them.
 */
#include "radio/TallyManager.h"

#include <algorithm>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/Formation.h"
#include "CEntity/FormationMembership.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimHelpers.h"
#include "kernel/SimObjectIndex.h"
#include "radio/MissionSoundsManager.h"

namespace {
std::map<int, std::vector<EntityId>>& calls() {
    static std::map<int, std::vector<EntityId>> called;
    return called;
}
// Kept as an id and looked up again on request, so no pointer to a removed entity is held.
EntityId tallyEntity;
SimObjectListVisitor found;
std::vector<CEntity*> candidates;

Formation* formationOf(const CEntity* e) {
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->formation : nullptr;
}
}  // namespace

CEntity* TallyManager::getTallyEntity() { return tallyEntity.isNull() ? nullptr : EntityRegistry::findById(tallyEntity); }
const std::map<int, std::vector<EntityId>>& TallyManager::calledOut() { return calls(); }
void TallyManager::forgetCalls() {
    calls().clear();
    tallyEntity = nullEntityId;
}

// Accepts airborne aircraft of object types 3 and 28 that belong to a formation and pass the side
// test. It also reads the list execute is filling, so an entity found twice is accepted once.
bool TallyManager::isCandidate(CEntity* e) {
    if (!e || !e->descriptor() || !playerEntity || !playerEntity->descriptor()) return false;
    const int type = e->descriptor()->id.objectType;
    if ((type != 3 && type != 28) || e->descriptor()->getTypeCode() == 212) return false;
    if (MissionSoundsManager::isGroundedOrSlow(e) || !formationOf(e)) return false;
    if (!isOtherIdOrSuspended(playerEntity->descriptor()->side, e->descriptor()->side)) return false;
    return std::find(candidates.begin(), candidates.end(), e) == candidates.end();
}

int TallyManager::execute() {
    Formation* flight = formationOf(playerEntity);
    if (!flight || !theSimObjectIndex || !theSimGameEventHandler) return 0;
    // The caller is drawn among the members there are: an empty flight has nobody to speak.
    CEntity* members[Formation::kSlotCount];
    int count = 0;
    for (int slot = 0; slot < Formation::kSlotCount; ++slot)
        if (CEntity* m = flight->getMember(slot)) members[count++] = m;
    if (count == 0) return 0;
    // The unsigned casts keep the index within 0..count-1 even for a negative random number.
    CEntity* caller = members[unsigned(simRandom()) % unsigned(count)];
    if (!caller->motion()) return 0;
    // Has to come before the filtering, because isCandidate rejects what is still in the list.
    candidates.clear();
    SphereRecord query;
    query.radius = kSearchRadius;
    query.worldCentre = caller->motion()->getPosition(SimTime(theSimGameEventHandler->getSimTime()));
    theSimObjectIndex->forEachMatching(query, found);
    for (CEntity* e : found.entities)
        if (isCandidate(e)) candidates.push_back(e);
    std::vector<EntityId>& called = calls()[flight->getNumber()];
    for (CEntity* e : candidates) {
        const EntityId& id = e->descriptor()->id;
        if (std::find(called.begin(), called.end(), id) != called.end()) continue;
        called.push_back(id);
        // Set before the phrase is played, because the TALLY_ENTITY keyword reads it to name the
        // aircraft.
        tallyEntity = id;
        MissionSoundsManager::instance().playPhrase("TALLY_MESSAGE", caller, "", false, 0);
    }
    return 0;
}
