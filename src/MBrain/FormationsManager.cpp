#include "MBrain/FormationsManager.h"

#include "CEntity/CEntity.h"
#include "MBrain/FormationMembership.h"
#include "kernel/EntityDescriptor.h"

FormationsManager* theFormationsManager = nullptr;

FormationsManager::FormationsManager() : _switcher(this) {}
FormationsManager::~FormationsManager() = default;

Formation* FormationsManager::addFormation(int number, int callsign, const std::string& name) {
    auto f = std::make_unique<Formation>(number, callsign, name);
    Formation* raw = f.get();
    _formations[number] = std::move(f);
    _nameIndex[name] = number;
    return raw;
}

Formation* FormationsManager::addFormation(int number, int callsign, const std::string& name,
                                           const std::vector<EntityId>& members, const std::vector<EntityId>& firstTargets,
                                           const std::vector<EntityId>& secondTargets, bool callsignFlag, int32_t colour) {
    Formation* f = addFormation(number, callsign, name);
    for (size_t i = 0; i < members.size() && i < size_t(Formation::kSlotCount); ++i) {
        f->setMember(int(i), members[i]);
        f->setTargets(int(i), i < firstTargets.size() ? firstTargets[i] : nullEntityId,
                      i < secondTargets.size() ? secondTargets[i] : nullEntityId);
    }
    f->setCallsignFlag(callsignFlag);
    f->setPathColour(colour);
    return f;
}

void FormationsManager::addWaypoint(int number, float x, float y, float z, double time, int stage, const char* name,
                                    int index) {
    if (Formation* f = getFormation(number)) f->addWaypoint(x, y, z, time, stage, name, index);
}

bool FormationsManager::hasFormation(int number) const { return _formations.count(number) != 0; }

Formation* FormationsManager::getFormation(int number) const {
    auto it = _formations.find(number);
    return it == _formations.end() ? nullptr : it->second.get();
}

Formation* FormationsManager::getFormationOf(const CEntity* entity) const {
    if (!entity || !entity->descriptor() || !entity->descriptor()->formation) return nullptr;
    return entity->descriptor()->formation->formation;
}

int FormationsManager::findFormationNumber(const std::string& name) const {
    auto it = _nameIndex.find(name);
    return it == _nameIndex.end() ? -1 : it->second;
}
