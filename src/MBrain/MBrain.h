#pragma once
// The AI brain of an entity: drives it by mission rules scanned at a fixed interval, or by a
// mission library's character. Armed objects and controlled aircraft carry one. Besides, it
// holds the AI state that the actions, conditions, autopilot and script functions share.
// Every entity it refers to is kept by identity and looked up on use, so an entity that is
// gone reads as none.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "kernel/IntervalTimer.h"

class BrainFireControl;
class BrainRuleList;
class CEntity;
class Path;
class MissionDllCharacter;
struct BrainWeaponSlots;
class Pose;

class MBrain {
public:
    // The action classes (CHANGEMANEUVERCLASS 0 .. SCENARIOCLASS 8).
    static constexpr int kActionClassCount = 9;
    static constexpr int kChangeTargetClass = 5;
    static constexpr int kRadarModeClass = 6;
    // The interval code the brain starts with (4 s).
    static constexpr int kDefaultIntervalCode = 480;
    // The rule scan gives up a chain of brain switches after this many restarts in one cycle.
    static constexpr int kMaxRestarts = 10;
    // How long the last attacker is remembered.
    static constexpr double kAttackerMemorySeconds = 5.0;
    // The file the loop guard writes in the working folder.
    static constexpr const char* kLoopLogName = "brnloop.log";

    explicit MBrain(CEntity* owner);
    // Cancels the rule scan and the pending attacker clearing; frees the fire control.
    virtual ~MBrain();
    MBrain(const MBrain&) = delete;
    MBrain& operator=(const MBrain&) = delete;

    // --- Life --------------------------------------------------------------------------------
    // Starts the brain: resets its AI state, sets up the fire control and interval by object
    // type, then binds a character of the mission library or schedules the rule scan. Nothing
    // on a multiplayer client, for an entity controlled elsewhere or while a recording plays.
    void initBrain(bool reloadCharacter);
    // Stops the character (when there is one): weapons safe, the autopilot released. The rule
    // scan keeps running; only the destructor ends it.
    void stopBrain();
    // asSubBrain false: the list becomes current and main. true with a list: it becomes
    // current as a sub-brain and the scan restarts; true without: back to the main list.
    void setRules(BrainRuleList* rules, bool asSubBrain);
    BrainRuleList* rules() const { return _currentRules; }
    BrainRuleList* mainRules() const { return _mainRules; }
    bool subBrainActive() const { return _subBrainActive != 0; }
    bool brainSwitched() const { return _brainSwitched != 0; }
    // One cycle of the rule scan (the update timer runs it).
    void update();
    // Set between initBrain and stopBrain.
    bool isRunning() const { return _running; }
    uint32_t updateEventId() const { return _updateEventId; }

    // --- Intervals ---------------------------------------------------------------------------
    // Seconds for a code 450..540 (1..10 s; 0 for others), scaled by the enemy AI level for a
    // brain hostile to the player in single play.
    double intervalForCode(int code) const;
    // The period at which a mission library calls its character.
    double getCharacterCallInterval() const;
    int intervalCode() const { return _intervalCode; }
    double updateInterval() const { return _updateInterval; }

    // --- Action classes: at most one action of a class acts per cycle --------------------------
    bool isClassUsed(int actionClass) const;
    // Marks the class used, except target choice and radar mode, which may act repeatedly.
    void markClassUsed(int actionClass);
    // Marks any class used; a mission library's actions hold target choice and radar mode too.
    void setClassUsed(int actionClass);
    void clearClassesUsed();

    // --- Fire timer ----------------------------------------------------------------------------
    bool isFireDue(double time) { return _fireTimer.isDue(time); }
    void setFireInterval(float seconds) { _fireTimer.setInterval(seconds); }
    float fireInterval() const { return _fireTimer.interval(); }
    // When the fire timer is due (it re-arms even without a target) and there is a target, the
    // stores management fires its selected weapon at it. The attack loops call it.
    void fireWhenDue();

    // --- Countermeasure lockouts -----------------------------------------------------------------
    bool flareLockout() const { return _flareLockout != 0; }
    bool chaffLockout() const { return _chaffLockout != 0; }
    double flareLockoutEnd() const { return _flareLockoutEnd; }
    double chaffLockoutEnd() const { return _chaffLockoutEnd; }
    // Locks the release out until the given simulation time.
    void setFlareLockout(double endTime);
    void setChaffLockout(double endTime);
    // Clear a lockout whose end time has come.
    void expireFlareLockout();
    void expireChaffLockout();

    // --- Targets ---------------------------------------------------------------------------------
    // A changed target is reported on the radio; null clears it.
    void setTarget(CEntity* target);
    CEntity* target() const;
    const EntityId& targetId() const { return _target; }
    // The membership's first target at initialisation, or none.
    CEntity* primaryTarget() const;
    const EntityId& primaryTargetId() const { return _primaryTarget; }
    // The radar-locked target of an entity without a cockpit.
    void setRadarTarget(CEntity* target);
    CEntity* radarTarget() const;
    // The entity that last hit this one, forgotten 5 s after it changed.
    void setLastAttacker(CEntity* attacker);
    const EntityId& lastAttacker() const { return _lastAttacker; }
    CEntity* lastAttackerEntity() const;
    // The clearing timer's end: the attacker is forgotten.
    void attackerCleared();
    // The fire control's track of the target is withdrawn.
    void withdrawTargetTrack();
    BrainFireControl* fireControl() const { return _fireControl; }
    // The search radar keeps quiet while set.
    bool radarSilent() const { return _radarSilent != 0; }
    void setRadarSilent(bool on) { _radarSilent = on ? 1 : 0; }
    // The target a mission or a script chose for the best-target search; none by default.
    CEntity* chosenTarget() const;
    void setChosenTarget(CEntity* target);
    BrainWeaponSlots* weaponSlots() const { return _weaponSlots; }

    // --- Combat ----------------------------------------------------------------------------------
    bool inCombat() const { return _inCombat != 0; }
    void setInCombat(bool on) { _inCombat = on ? 1 : 0; }
    bool combatDisabled() const { return _combatDisabled != 0; }
    // Leaves combat for good (until enableCombat): weapons safe, track withdrawn, brain stopped.
    void disableCombat();
    void enableCombat() { _combatDisabled = 0; }
    // The entity was destroyed: its track withdrawn, its wingmen told its waypoint, its
    // character notified.
    void onEntityDestroyed();

    // --- Acting on the entity ------------------------------------------------------------------------
    // False for an entity that another machine controls: its controller flies and fires it.
    bool isLocallyControlled() const;
    // A numbered flight command for the entity's autopilot (null pose: the zero block); -1
    // without a motion or when another machine controls the entity, else the motion's answer.
    // The brain actions give their commands through it.
    int flightCommand(int number, CEntity* target, const Pose* pose);
    // The latest flight commands given through the brain, oldest first (for reports).
    struct FlightCommandRecord {
        double time = 0.0;
        int number = 0;
        int result = 0;
    };
    static constexpr int kCommandHistory = 16;
    int commandCount() const { return _commandCount < kCommandHistory ? _commandCount : kCommandHistory; }
    const FlightCommandRecord& command(int i) const;

    // --- Waypoints ---------------------------------------------------------------------------------
    int currentWaypoint() const { return _currentWaypoint; }
    // Also the cockpit navigation's current waypoint.
    void setCurrentWaypoint(int index);
    // Wingmen in slots 1..3 that are alive, controlled and have a brain take this waypoint.
    void propagateWaypointToWingmen();
    // The same wingmen go to the formation's last waypoint.
    void sendWingmenToLastWaypoint();
    // Set by the autopilot once the aircraft has landed; GOHOME and TAKE-OFF then do nothing.
    bool landed() const { return _landed != 0; }
    void setLanded(bool on) { _landed = on ? 1 : 0; }

    // --- Wingman commands ------------------------------------------------------------------------
    // The player's command for the wingmen (game event 119), on the commander's brain: spoken
    // on the radio when the radio timer is due, a target chosen for the commands that need one,
    // and handed to each addressee (addressee kind 2 the first wingman, 3 the second pair, 5
    // all); a failed target choice or a grounded addressee is answered negatively 3 s later.
    void issueWingmanCommand(int32_t command, int32_t addressee);
    // The wingmen that an addressee kind names, in slot order; false when none.
    bool collectAddressees(std::vector<CEntity*>& list, int32_t addresseeKind) const;
    // A command reaches this wingman (locally or by network message); ignored for a player's
    // aircraft and on the ground.
    void receiveWingmanCommand(int32_t command, CEntity* target);
    // The target of ENGAGEANYTARGETIMNOT for a commander: near its locked target, or near it.
    static CEntity* findTargetForWingmen(CEntity* commander);
    // The wingman takes the member of the leader's target's flight that its slot points at.
    void sortAirTargets();
    // The last wingman command this brain received; 0 none.
    int32_t lastWingmanCommand() const { return _lastWingmanCommand; }
    void setLastWingmanCommand(int32_t command) { _lastWingmanCommand = command; }
    // Rate-limits the wingman command phrase (1.5 s).
    IntervalTimer& radioTimer() { return _radioTimer; }

    // --- Character of the mission library ---------------------------------------------------------
    MissionDllCharacter* getCharacter() const { return _character; }
    MissionDllCharacter* mainCharacter() const { return _mainCharacter; }
    void notifyCharacter();
    // The character named name + "Character": the old one stopped, the new one bound and
    // started. False (nothing changed) when the library has none of that name.
    bool setNewCharacter(const std::string& name);
    // Back to the first character; false when it is current already or there is none.
    bool setInitialCharacter();

    // --- Path ------------------------------------------------------------------------------------
    // The path the brain's path-following uses (owned by the mission); a script's path command
    // leaves it pending here for the path-following to take.
    void setPath(Path* path);
    Path* path() const { return _path; }
    // The pending path handed over once: null after the first take.
    Path* takePath();
    // The name of that path, null when none.
    const char* getPathName() const { return _pathName.empty() ? nullptr : _pathName.c_str(); }

    CEntity* owner() const { return _owner; }

    // An enemy of the player's aircraft (sides 2 and 3 without one).
    bool isHostileToPlayer() const;

private:
    void scheduleUpdate();
    void writeLoopLog() const;

    CEntity* _owner;
    BrainRuleList* _currentRules = nullptr;
    BrainRuleList* _mainRules = nullptr;
    int _classUsed[kActionClassCount] = {};
    uint32_t _updateEventId = 0;
    double _updateInterval = 0.0;
    BrainFireControl* _fireControl = nullptr;
    int32_t _lastWingmanCommand = 0;
    int _flareLockout = 0, _chaffLockout = 0;
    double _flareLockoutEnd = 0.0, _chaffLockoutEnd = 0.0;
    int _inCombat = 0;
    int _combatDisabled = 0;
    EntityId _target = nullEntityId;
    EntityId _primaryTarget = nullEntityId;
    int _intervalCode = kDefaultIntervalCode;
    EntityId _radarTarget = nullEntityId;
    uint8_t _radarSilent = 0;
    EntityId _chosenTarget = nullEntityId;
    EntityId _lastAttacker = nullEntityId;
    uint32_t _clearAttackerEventId = 0;
    int _currentWaypoint = 0;
    BrainWeaponSlots* _weaponSlots = nullptr;
    IntervalTimer _fireTimer{1.0f};
    IntervalTimer _radioTimer{1.5f};
    int _subBrainActive = 0;
    int _brainSwitched = 0;
    int _landed = 0;
    MissionDllCharacter* _character = nullptr;
    MissionDllCharacter* _mainCharacter = nullptr;
    bool _running = false;
    std::string _pathName;
    Path* _path = nullptr;
    FlightCommandRecord _commands[kCommandHistory];
    int _commandCount = 0;
};
