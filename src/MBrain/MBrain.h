#pragma once
// The AI brain of an entity: drives it by mission rules or by a mission library's
// character. Armed objects and controlled aircraft carry one.
#include <cstdint>
#include <string>

#include "CEntity/EntityId.h"
#include "kernel/IntervalTimer.h"

class BrainRuleList;
class CEntity;
class Path;
class MissionDllCharacter;

class MBrain {
public:
    explicit MBrain(CEntity* owner);
    // Cancels the scheduled rule scan.
    virtual ~MBrain();
    MBrain(const MBrain&) = delete;
    MBrain& operator=(const MBrain&) = delete;

    // Initialises or re-initialises the brain.
    void initBrain(bool reloadCharacter);
    // Stops the brain; also when its entity is destroyed.
    void stopBrain();

    // Keeps the entity that last shot at the owner (its id), when it differs from the one kept.
    void setLastAttacker(CEntity* shooter);
    const EntityId& lastAttacker() const { return _lastAttacker; }
    // The player's command for the wingmen (game event 119): command and addressee kind.
    void issueWingmanCommand(int32_t command, int32_t addressee);
    int32_t wingmanCommand() const { return _wingmanCommand; }
    int32_t wingmanAddressee() const { return _wingmanAddressee; }
    // The name of the path that the brain follows, null when none.
    // The path the brain's path-following actions use (owned by the mission).
    void setPath(Path* path);
    Path* path() const { return _path; }
    // Switching false: the list becomes current and main; true with a list: current, switch
    // flags raised; true without: back to the main list.
    void setRules(BrainRuleList* rules, bool switching);
    BrainRuleList* rules() const { return _rules; }
    BrainRuleList* mainRules() const { return _mainRules; }
    const char* getPathName() const { return _pathName.empty() ? nullptr : _pathName.c_str(); }

    // The entity the brain fights, kept by identity; null clears it.
    void setTarget(CEntity* target);
    CEntity* target() const;
    // The fire timer (1 s unless set): due once per interval.
    bool isFireDue(double time) { return _fireTimer.isDue(time); }
    void setFireInterval(float seconds) { _fireTimer.setInterval(seconds); }
    // When the fire timer is due (it re-arms even without a target) and there is a target, the
    // stores management fires its selected weapon at it. The attack loops call it.
    void fireWhenDue();

    CEntity* owner() const { return _owner; }
    bool isRunning() const { return _running; }
    uint32_t updateEventId() const { return _updateEventId; }
    // The brain's mission-library character, null when none.
    MissionDllCharacter* getCharacter() const { return _character; }

private:
    CEntity* _owner;
    uint32_t _updateEventId = 0;
    bool _running = false;
    MissionDllCharacter* _character = nullptr;
    EntityId _lastAttacker = nullEntityId;
    int32_t _wingmanCommand = 0;
    int32_t _wingmanAddressee = 0;
    std::string _pathName;
    Path* _path = nullptr;
    BrainRuleList* _rules = nullptr;
    BrainRuleList* _mainRules = nullptr;
    int _switchFlags = 0;
    EntityId _target = nullEntityId;
    IntervalTimer _fireTimer{1.0f};
};
