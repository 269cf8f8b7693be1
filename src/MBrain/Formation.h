#pragma once
// A flight of up to 15 aircraft that share a number, a name, a callsign and a path of waypoints.
// Members are kept by identity and looked up on use, so a member that is gone reads as empty.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"

class CEntity;

struct FormationWaypoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    double time = 0.0;  // arrival time once recomputed
    float speed = 0.0f; // speed of the leg that starts here
    int32_t stage = 0;
    char name[16] = {};
};

class Formation {
public:
    static constexpr int kSlotCount = 15;
    static constexpr int kDefaultCallsign = 8;

    Formation();
    Formation(int number, int callsign, const std::string& name);

    const std::string& getName() const { return _name; }
    int getNumber() const { return _number; }
    void setNumber(int n) { _number = n; }
    int getCallsign() const { return _callsign; }
    // 1..10 stored, -1 stores the default, anything else leaves the callsign unchanged.
    void setCallsign(int kind);
    // "Austin" .. "Stingray" for 1..10, "Unknown" for others.
    const char* getCallsignName() const { return callsignName(_callsign); }
    static const char* callsignName(int kind);
    void setName(const std::string& name) { _name = name; }
    int32_t getPathColour() const { return _pathColour; }
    void setPathColour(int32_t colour) { _pathColour = colour; }
    // The four flights with their own path colour pick it by name (any letter case); others
    // keep the given colour.
    void setPathColourByCallsign(int32_t defaultColour);
    bool isActive() const { return _active != 0; }
    void setActive() { _active = 1; }
    // The player may take over an aircraft of the flight.
    bool isControllable() const { return _controllable != 0; }
    void setControllable(uint8_t on) { _controllable = on; }

    // Null for an empty slot, a member that no longer exists or a slot outside 0..14.
    CEntity* getMember(int slot) const;
    void setMember(int slot, const EntityId& id);
    // The first of slots 0..3 that is alive, controlled and at position 0; null when none.
    CEntity* getLeader() const;
    // The index of the first empty slot, 15 when all are used.
    int firstFreeSlot() const;
    // The members that are alive and controlled.
    int countAlive() const;
    // The leading slots 0..3 close up over lost members: each remaining one takes its slot
    // less the lost slots before it. Slots 4..14 keep their positions.
    void renumber();
    // A member was lost: renumbers; a flight with nobody left becomes inactive for good.
    // Returns the members alive.
    int onMemberLost(CEntity* entity);
    bool sameFormation(const CEntity* entity) const;
    EntityId getMemberId(int slot) const { return slot >= 0 && slot < kSlotCount ? _members[slot] : nullEntityId; }
    // The member's first and second targets (null ids outside 0..14).
    void setTargets(int slot, const EntityId& first, const EntityId& second);
    EntityId getTarget(int slot, int which) const;
    // Flights with callsigns 1..4 speak on the radio.
    bool hasCallsignFlag() const { return _callsignFlag; }
    void setCallsignFlag(bool on) { _callsignFlag = on; }

    // Index -1 (or past the end) appends; otherwise inserts before that index.
    void addWaypoint(float x, float y, float z, double time, int stage, const char* name, int index);
    int getWaypointCount() const { return static_cast<int>(_waypoints.size()); }
    // Waypoint 0 for an index outside the path (a default waypoint for an empty path).
    FormationWaypoint getWaypoint(int index) const;
    // False for an index outside the path.
    bool setWaypoint(int index, const FormationWaypoint& waypoint);
    void setWaypointPosition(int index, float x, float y);
    // Arrival times from the leg speeds; false when the path is too short or a leg has no speed.
    bool recomputeTimes();

    // Alive (life neither destroyed nor killed) and controlled (control status not 0).
    static bool isAliveAndControlled(const CEntity* entity);

private:
    EntityId _members[kSlotCount];
    EntityId _targets[2][kSlotCount];
    bool _callsignFlag = false;
    int32_t _pathColour = 0;
    std::string _name = "Other";
    int _number = 0;
    int _active = 0;
    uint8_t _controllable = 0;
    int _callsign = kDefaultCallsign;
    std::vector<FormationWaypoint> _waypoints;
};
