#include "MBrain/BActions.h"

BAction* makeBrainAction(int typeCode, const std::string& brainName, int32_t weaponCategory, int32_t rippleSize,
                         int32_t rippleSpace, int32_t fireInterval) {
    BAction* action = nullptr;
    switch (typeCode) {
#define VEXA_MAKE_BRAIN_ACTION(Name, code_, class_) \
    case code_:                                     \
        action = new Name;                          \
        break;
        VEXA_BRAIN_ACTIONS(VEXA_MAKE_BRAIN_ACTION)
#undef VEXA_MAKE_BRAIN_ACTION
    case BActionSwitchBrain::kCode:
        return new BActionSwitchBrain(brainName);
    default:
        if (typeCode >= BActionResponseVal::kFirstCode && typeCode <= BActionResponseVal::kLastCode &&
            typeCode % 10 == 0)
            action = new BActionResponseVal(typeCode);
        break;
    }
    if (action) action->setWeaponParameters(weaponCategory, rippleSize, rippleSpace, fireInterval);
    return action;
}
