// The hat switch's look codes and the weapon-follow camera's state.
#include "SimUnit/GameEventTable.h"

int hatLookCode(bool cockpitView, int cameraType, int angle, int step) {
    if (cockpitView || cameraType == 11) {
        switch (angle) {
        case 0: return 13;
        case 45: return 14;
        case 90: return 15;
        case 135: return 16;
        case 180: return 17;
        case 225: return 18;
        case 270: return 19;
        case 315: return 20;
        default: return 21;
        }
    }
    // Only the diagonals are decided by angle here. A straight angle such as 90 leaves the switch
    // and is decided by the step below, so 90 with step 6 gives 4.
    if (cameraType == 15) {
        switch (angle) {
        case 45: return 14;
        case 135: return 16;
        case 225: return 18;
        case 315: return 20;
        default: break;
        }
    }
    switch (step) {
    case 2: return 6;
    case 4: return 3;
    case 6: return 4;
    case 8: return 5;
    case -8: return 11;
    case -6: return 10;
    case -4: return 9;
    case -2: return 12;
    default: return 0;
    }
}

// The state is created on first use and shared by all callers, so a write through this reference
// shows in followedWeaponId() too.
FollowedWeapon& followedWeapon() {
    static FollowedWeapon state;
    return state;
}

const EntityId& followedWeaponId() { return followedWeapon().id; }
void resetFollowedWeapon() {
    followedWeapon().id = nullEntityId;
    followedWeapon().pendingSwitch = 0;
}
