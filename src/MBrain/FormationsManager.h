#pragma once
// The mission-wide registry of formations, created for every mission read and deleted at
// unload. It also holds the player switcher, the map screen's formation-edit handler and the
// tanker registry of the mission, and it follows the losses of the flights' members.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MBrain/Formation.h"
#include "MBrain/PlayerSwitcher.h"
#include "MBrain/TankerRegistry.h"

class CEntity;
class FormationsManager;

// What the mission loader (or the multiplayer game set-up) knows of a formation.
struct FormationDescriptor {
    int number = 0;
    int callsign = Formation::kDefaultCallsign;
    std::string name;
    std::vector<EntityId> members;  // by slot
    std::vector<EntityId> firstTargets, secondTargets;  // parallel to members
    uint8_t controllable = 0;
    int32_t pathColour = 0;
};

// A cursor over the formations in ascending number.
class FormationIterator {
public:
    virtual ~FormationIterator() = default;
    // The formation under the cursor, null at the end.
    virtual Formation* current() const = 0;
    // The formation under the cursor (null at the end); the cursor moves on.
    virtual Formation* next() = 0;
};

// The map screen's edit of a waypoint of a flight's path (the local part).
class FormationEditHandler {
public:
    explicit FormationEditHandler(FormationsManager* manager) : _manager(manager) {}
    // Sets name, speed (a negative one keeps it) and position of the waypoint unless it is a stay (stage 2) or a
    // landing (stage 7), then recomputes the arrival times; false when nothing was changed.
    bool applyFormationEdit(int number, int index, const char* name, float speed, float x, float y, float z);
    FormationsManager* manager() const { return _manager; }

private:
    FormationsManager* _manager;
};

class FormationsManager {
public:
    static constexpr int kMaxFormationNumber = 49;

    // Registers the loss listeners (destruction, ejection, out of control).
    FormationsManager();
    // Removes the listeners and frees the formations.
    ~FormationsManager();
    FormationsManager(const FormationsManager&) = delete;
    FormationsManager& operator=(const FormationsManager&) = delete;

    // Creates (or replaces) the formation of the descriptor's number. A name that is none of
    // the flight names makes it callsign 8 and not controllable.
    Formation* addFormation(const FormationDescriptor& descriptor);
    // The same without members.
    Formation* addFormation(int number, int callsign, const std::string& name);
    // The mission's form: members and their two targets by place (at most 15 are kept), the
    // callsign flag and the path colour.
    Formation* addFormation(int number, int callsign, const std::string& name, const std::vector<EntityId>& members,
                            const std::vector<EntityId>& firstTargets, const std::vector<EntityId>& secondTargets,
                            bool callsignFlag, int32_t colour, uint8_t controllable = 0);
    void addWaypoint(int number, float x, float y, float z, double time, int stage, const char* name, int index);
    void setWaypointPosition(int number, int index, float x, float y);
    // A copy; waypoint 0 for an index outside the path, a default one for an unknown number.
    FormationWaypoint getWaypoint(int number, int index) const;
    int getWaypointCount(int number) const;

    bool hasFormation(int number) const;
    // Null for an unknown number.
    Formation* getFormation(int number) const;
    // The formation of the entity's membership record, or null.
    Formation* getFormationOf(const CEntity* entity) const;
    // Member index of the entity's formation; null without a formation or outside 0..14.
    CEntity* getMemberOf(const CEntity* entity, int index) const;
    CEntity* getFirstMember(int number) const;
    // The number registered under exactly that name, or -1.
    int findFormationNumber(const std::string& name) const;
    // The lowest number of a formation of that callsign, or -1.
    int findNumberByCallsign(int kind) const;

    // Whether the player may switch into the flight now: alive, active, led by an aircraft of
    // the switchable types on the player's side that is not refuelling.
    bool isSwitchable(int number) const;
    std::unique_ptr<FormationIterator> getIterator() const;
    // Only controllable flights whose slot 0 is on the player's side.
    std::unique_ptr<FormationIterator> getSwitchableIterator() const;
    // Writes the names of the switchable flights on the player's side while fewer than count
    // are written; count becomes the number of such flights.
    void collectSwitchableNames(std::string* names, int& count) const;
    // The player's side as the switching and the map screens see it.
    static bool isOnPlayerSide(const CEntity* entity);

    PlayerSwitcher& getPlayerSwitcher() { return _switcher; }
    FormationEditHandler& getEditHandler() { return _editHandler; }
    TankerRegistry& getTankers() { return _tankers; }
    const std::map<int, std::unique_ptr<Formation>>& formations() const { return _formations; }

private:
    std::map<std::string, int> _nameIndex;
    std::map<int, std::unique_ptr<Formation>> _formations;
    PlayerSwitcher _switcher;
    FormationEditHandler _editHandler;
    TankerRegistry _tankers;
    int _listeners[3] = {-1, -1, -1};
};

// The running mission's formations; null outside a mission.
extern FormationsManager* theFormationsManager;
