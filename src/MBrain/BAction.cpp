#include "MBrain/BAction.h"

void BAction::setWeaponParameters(int32_t weaponCategory, int32_t rippleSize, int32_t rippleSpace,
                                  int32_t fireInterval) {
    _weaponCategory = weaponCategory;
    _rippleSize = rippleSize;
    _rippleSpace = rippleSpace;
    _fireInterval = fireInterval;
}
