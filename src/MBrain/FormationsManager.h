#pragma once
// The mission-wide registry of formations, created for every mission read and deleted at
// unload. It also holds the player switcher and the tanker registry of the mission.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MBrain/Formation.h"
#include "MBrain/PlayerSwitcher.h"
#include "SimUnit/TankerRegistry.h"

class CEntity;

class FormationsManager {
public:
    static constexpr int kMaxFormationNumber = 49;

    FormationsManager();
    ~FormationsManager();
    FormationsManager(const FormationsManager&) = delete;
    FormationsManager& operator=(const FormationsManager&) = delete;

    // Creates (or replaces) the formation of that number; returns it.
    Formation* addFormation(int number, int callsign, const std::string& name);
    // The mission's form: members and their two targets by place (at most 15 are kept), the
    // callsign flag and the path colour.
    Formation* addFormation(int number, int callsign, const std::string& name, const std::vector<EntityId>& members,
                            const std::vector<EntityId>& firstTargets, const std::vector<EntityId>& secondTargets,
                            bool callsignFlag, int32_t colour);
    void addWaypoint(int number, float x, float y, float z, double time, int stage, const char* name, int index);

    bool hasFormation(int number) const;
    // Null for an unknown number.
    Formation* getFormation(int number) const;
    // The formation of the entity's membership record, or null.
    Formation* getFormationOf(const CEntity* entity) const;
    // The number registered under exactly that name, or -1.
    int findFormationNumber(const std::string& name) const;

    PlayerSwitcher& getPlayerSwitcher() { return _switcher; }
    TankerRegistry& getTankers() { return _tankers; }

private:
    std::map<std::string, int> _nameIndex;
    std::map<int, std::unique_ptr<Formation>> _formations;
    PlayerSwitcher _switcher;
    TankerRegistry _tankers;
};

// The running mission's formations; null outside a mission.
extern FormationsManager* theFormationsManager;
