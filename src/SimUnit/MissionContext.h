#pragma once
// What the floors below the mission loader ask of the running mission: its name and terrain, its
// radio messages and scenario events, its brain rules by name, its entities, paths and tables, the
// map's recent events, the debrief's message log, the quick mission's and the player's loss rules
// and the loadouts. The mission loader implements it, and its library registers how to find the
// current one when it is linked in; missionContext() is null while there is none.
#include <deque>
#include <string>
#include <unordered_map>

#include "CEntity/EntityId.h"

class BrainRuleList;
class CEntity;
struct EntityDescription;
class MissionDllCharacter;
class MissionMessage;
class Path;
class TablesManager;

class MissionContext {
public:
    virtual ~MissionContext() = default;

    virtual const std::string& missionName() const = 0;
    virtual std::string terrainName() const = 0;
    virtual void playMissionMessage(int messageId, int argument) = 0;
    virtual void raiseScenarioEvent(int scenarioEventId, bool fromNetwork) = 0;
    virtual BrainRuleList* brainRulesByName(const std::string& name) const = 0;
    // The mission libraries' character of the name; null when none has it.
    virtual MissionDllCharacter* characterByName(const std::string& name) const = 0;
    // A mission made in the editor, which names its entities' brains in its own Entity table.
    virtual bool isUserCreatedMission() const = 0;
    // The "BrainPtr" of the Entity table's first row with the entity's name; false without a row.
    virtual bool entityBrainName(const std::string& entity, std::string& brain) const = 0;

    virtual const std::unordered_map<EntityId, CEntity*, EntityIdHash>& missionEntities() const = 0;
    virtual Path* findPath(const std::string& name) const = 0;
    virtual TablesManager* tables() const = 0;
    // An entity of the description made and joined to the mission; null when it cannot be made.
    virtual CEntity* createEntity(const EntityDescription& description) = 0;

    // What the map shows for a moment after it happened: a pilot's parachute, an explosion.
    enum RecentEventKind { kParachuteEvent = 6, kExplosionEvent = 7 };
    struct RecentEvent {
        double time = 0.0;
        int kind = 0;
        EntityId entity;
    };
    // Newest first. Readers walk back from the front and stop at the first event older than they
    // want, so an event timed before the newest (a replay sought backward) drops the later ones.
    virtual void addRecentEvent(int kind, const CEntity* entity, double time) = 0;
    virtual const std::deque<RecentEvent>& recentEvents() const = 0;

    // The debrief's message log is open.
    virtual bool keepsMissionMessages() const = 0;
    // An owned message to the debrief's log; deleted while there is none.
    virtual void postMissionMessage(MissionMessage* message) = 0;

    // Non-zero while a quick mission runs; its score counters follow the losses.
    virtual int quickMissionMode() const = 0;
    // The mission's side test: the entity is on the side the mission scores for.
    virtual bool acceptsSide(const CEntity* entity) const = 0;
    // A flag of the mission data: the player's mission goes on after the loss of the aircraft.
    virtual bool keepsPlayerAfterLoss() const = 0;
    // The player's chosen stores onto the aircraft the player takes.
    virtual void applyPlayerLoadout(CEntity* aircraft) = 0;
    // The loadout screens' selection: the formation whose loadout becomes the current flight.
    virtual void selectLoadoutFormation(int number) = 0;
    // The loadouts planned on the loadout screen onto their aircraft, when any were changed.
    virtual void applyPlannedLoadouts() = 0;
};

// The current mission, or null.
MissionContext* missionContext();
void registerMissionContext(MissionContext* (*current)());
