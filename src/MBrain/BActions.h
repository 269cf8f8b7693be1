#pragma once
// The brain actions, one class per action keyword of the mission's "Action" rows.
#include <string>
#include <utility>

#include "MBrain/BAction.h"

// class, keyword code, action class
#define VEXA_BRAIN_ACTIONS(X)                        \
    X(BActionStraight, 100, kChangeManeuver)         \
    X(BActionShandel, 110, kChangeManeuver)          \
    X(BActionHimelman, 120, kChangeManeuver)         \
    X(BActionSplitS, 130, kChangeManeuver)           \
    X(BActionDogChase, 140, kChangeManeuver)         \
    X(BActionHorizontal, 150, kChangeManeuver)       \
    X(BActionRunAway, 160, kChangeManeuver)          \
    X(BAction90Deg, 170, kChangeManeuver)            \
    X(BActionTailClear, 180, kChangeManeuver)        \
    X(BActionCloseFormation, 190, kChangeManeuver)   \
    X(BActionTacticalFormation, 200, kChangeManeuver) \
    X(BActionPopup, 210, kChangeManeuver)            \
    X(BActionLevelRelease, 220, kChangeManeuver)     \
    X(BActionHoldPosition, 230, kChangeManeuver)     \
    X(BActionNavigate, 240, kChangeManeuver)         \
    X(BActionGoHome, 250, kChangeManeuver)           \
    X(BActionWaypoint, 260, kChangeManeuver)         \
    X(BActionLandPattern, 270, kChangeManeuver)      \
    X(BActionTakeoff, 280, kChangeManeuver)          \
    X(BActionDiveBomb, 290, kChangeManeuver)         \
    X(BActionLaunchWeapon, 300, kLaunchWeapon)       \
    X(BActionDropFlares, 310, kDropFlares)           \
    X(BActionDropChaff, 320, kDropChaff)             \
    X(BActionNextAAMissile, 330, kChangeWeapon)      \
    X(BActionNextAGMissile, 340, kChangeWeapon)      \
    X(BActionRadarMissile, 350, kChangeWeapon)       \
    X(BActionHeatMissile, 360, kChangeWeapon)        \
    X(BActionGun, 370, kChangeWeapon)                \
    X(BActionIronBomb, 380, kChangeWeapon)           \
    X(BActionLaserGuided, 390, kChangeWeapon)        \
    X(BActionNextAirTarget, 400, kChangeTarget)      \
    X(BActionNextGroundTarget, 410, kChangeTarget)   \
    X(BActionFindBestTarget, 420, kChangeTarget)     \
    X(BActionRadarActive, 430, kRadarMode)           \
    X(BActionRadarPassive, 440, kRadarMode)          \
    X(BActionStartCombat, 550, kScenario)            \
    X(BActionStopCombat, 560, kScenario)

#define VEXA_DECLARE_BRAIN_ACTION(Name, code_, class_)       \
    class Name : public BAction {                            \
    public:                                                  \
        static constexpr int kCode = code_;                  \
        Name() : BAction(BAction::class_, code_) {}          \
    };
VEXA_BRAIN_ACTIONS(VEXA_DECLARE_BRAIN_ACTION)
#undef VEXA_DECLARE_BRAIN_ACTION

// "ResponseVal1" to "ResponseVal_10" (codes 450 to 540): keeps its code.
class BActionResponseVal : public BAction {
public:
    static constexpr int kFirstCode = 450;
    static constexpr int kLastCode = 540;
    explicit BActionResponseVal(int code) : BAction(BAction::kChangeResponseVal, code) {}
    int responseCode() const { return typeCode(); }
};

// "SWITCHBRAIN" (code 1000): the brain to switch to ("BackToMainBrain": the main rules).
class BActionSwitchBrain : public BAction {
public:
    static constexpr int kCode = 1000;
    explicit BActionSwitchBrain(std::string brainName)
        : BAction(BAction::kScenario, kCode), _brainName(std::move(brainName)) {}
    const std::string& brainName() const { return _brainName; }

private:
    std::string _brainName;
};

// The action class of an "Action" row's Type code, with the weapon parameters for every class
// but the brain switch (which takes brainName); null for a code that has no class.
BAction* makeBrainAction(int typeCode, const std::string& brainName, int32_t weaponCategory, int32_t rippleSize,
                         int32_t rippleSpace, int32_t fireInterval);
