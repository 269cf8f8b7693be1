#pragma once
// The manoeuvre actions (class CHANGEMANEUVERCLASS): flight commands for the entity's
// autopilot, at most one per brain cycle.
#include "MBrain/BAction.h"

// A flight command with the brain's target, or with the entity itself; a manoeuvre that needs
// a target does nothing without one.
class BActionFlightCommand : public BAction {
public:
    void execute(CEntity* entity) override;

protected:
    BActionFlightCommand(int typeCode, int command, bool withTarget)
        : BAction(kChangeManeuver, typeCode), _command(command), _withTarget(withTarget) {}

private:
    int _command;
    bool _withTarget;
};

// class, keyword code, flight command, flown against the target
#define VEXA_FLIGHT_COMMAND_ACTIONS(X)          \
    X(BActionStraight, 100, 15, false)          \
    X(BActionShandel, 110, 17, true)            \
    X(BActionHimelman, 120, 18, true)           \
    X(BActionSplitS, 130, 19, true)             \
    X(BActionDogChase, 140, 21, true)           \
    X(BActionHorizontal, 150, 20, true)         \
    X(BActionRunAway, 160, 22, true)            \
    X(BAction90Deg, 170, 23, true)              \
    X(BActionTailClear, 180, 24, true)          \
    X(BActionLevelRelease, 220, 26, true)       \
    X(BActionHoldPosition, 230, 14, false)      \
    X(BActionNavigate, 240, 11, false)          \
    X(BActionDiveBomb, 290, 27, true)

#define VEXA_DECLARE_FLIGHT_COMMAND_ACTION(Name, code_, command_, withTarget_)        \
    class Name : public BActionFlightCommand {                                         \
    public:                                                                            \
        static constexpr int kCode = code_;                                            \
        Name() : BActionFlightCommand(code_, command_, withTarget_) {}                  \
    };
VEXA_FLIGHT_COMMAND_ACTIONS(VEXA_DECLARE_FLIGHT_COMMAND_ACTION)
#undef VEXA_DECLARE_FLIGHT_COMMAND_ACTION

// Formation keeping on the member one place ahead in the flight; nothing without one.
class BActionFormation : public BAction {
public:
    void execute(CEntity* entity) override;

protected:
    BActionFormation(int typeCode, int command) : BAction(kChangeManeuver, typeCode), _command(command) {}

private:
    int _command;
};

class BActionCloseFormation : public BActionFormation {
public:
    static constexpr int kCode = 190;
    BActionCloseFormation() : BActionFormation(kCode, 1) {}
};

class BActionTacticalFormation : public BActionFormation {
public:
    static constexpr int kCode = 200;
    BActionTacticalFormation() : BActionFormation(kCode, 3) {}
};

// Pops up on the target's current location (flight command 28).
class BActionPopup : public BAction {
public:
    static constexpr int kCode = 210;
    BActionPopup() : BAction(kChangeManeuver, kCode) {}
    void execute(CEntity* entity) override;
};

// Home (flight command 12) or take-off (13), unless the aircraft has landed.
class BActionGoHome : public BAction {
public:
    static constexpr int kCode = 250;
    BActionGoHome() : BAction(kChangeManeuver, kCode) {}
    void execute(CEntity* entity) override;
};

class BActionTakeoff : public BAction {
public:
    static constexpr int kCode = 280;
    BActionTakeoff() : BAction(kChangeManeuver, kCode) {}
    void execute(CEntity* entity) override;
};

// Makes waypoint 1 the brain's current waypoint.
class BActionWaypoint : public BAction {
public:
    static constexpr int kCode = 260;
    BActionWaypoint() : BAction(kChangeManeuver, kCode) {}
    void execute(CEntity* entity) override;
};

// The landing pattern (flight command 12); a wingman behind the entity sends the wingmen to
// the last waypoint.
class BActionLandPattern : public BAction {
public:
    static constexpr int kCode = 270;
    BActionLandPattern() : BAction(kChangeManeuver, kCode) {}
    void execute(CEntity* entity) override;
};
