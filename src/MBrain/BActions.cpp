/*
 * Builds action objects from the numeric type codes of the rule rows. makeBrainAction() makes the
 * brain switch itself, since that alone needs a name, and hands other codes to makeOfCode() before
 * filling in the weapon parameters. The result is a new object the caller must own, or null for an
 * unknown code.
 */
#include "MBrain/BActions.h"

namespace {
BAction* makeOfCode(int typeCode) {
    switch (typeCode) {
// Expands each row of the two action tables into a case, so a row added to either table can be
// made here without another edit. A code used twice fails to compile as a duplicate case.
#define VEXA_MAKE_ACTION(Name, code_, ...) \
    case code_:                            \
        return new Name;
        VEXA_FLIGHT_COMMAND_ACTIONS(VEXA_MAKE_ACTION)
        VEXA_WEAPON_SELECTION_ACTIONS(VEXA_MAKE_ACTION)
#undef VEXA_MAKE_ACTION
    case BActionCloseFormation::kCode: return new BActionCloseFormation;
    case BActionTacticalFormation::kCode: return new BActionTacticalFormation;
    case BActionPopup::kCode: return new BActionPopup;
    case BActionGoHome::kCode: return new BActionGoHome;
    case BActionWaypoint::kCode: return new BActionWaypoint;
    case BActionLandPattern::kCode: return new BActionLandPattern;
    case BActionTakeoff::kCode: return new BActionTakeoff;
    case BActionLaunchWeapon::kCode: return new BActionLaunchWeapon;
    case BActionDropFlares::kCode: return new BActionDropFlares;
    case BActionDropChaff::kCode: return new BActionDropChaff;
    case BActionLaserGuided::kCode: return new BActionLaserGuided;
    case BActionNextAirTarget::kCode: return new BActionNextAirTarget;
    case BActionNextGroundTarget::kCode: return new BActionNextGroundTarget;
    case BActionFindBestTarget::kCode: return new BActionFindBestTarget;
    case BActionRadarActive::kCode: return new BActionRadarActive;
    case BActionRadarPassive::kCode: return new BActionRadarPassive;
    case BActionStartCombat::kCode: return new BActionStartCombat;
    case BActionStopCombat::kCode: return new BActionStopCombat;
    default:
        // Response codes run in steps of ten: 460 makes an action, 465 gives null.
        if (typeCode >= BActionResponseVal::kFirstCode && typeCode <= BActionResponseVal::kLastCode && typeCode % 10 == 0)
            return new BActionResponseVal(typeCode);
        return nullptr;
    }
}
}  // namespace

BAction* makeBrainAction(int typeCode, const std::string& brainName, int32_t weaponCategory, int32_t rippleSize,
                         int32_t rippleSpace, int32_t fireInterval) {
    // Must come before makeOfCode(), which has no case for this code and would return null.
    if (typeCode == BActionSwitchBrain::kCode) return new BActionSwitchBrain(brainName);
    BAction* action = makeOfCode(typeCode);
    if (action) action->setWeaponParameters(weaponCategory, rippleSize, rippleSpace, fireInterval);
    return action;
}
