/*
 * Maps an input type number to a fixed text for the motion trace; the texts are string literals,
 * so the returned pointer stays valid and must not be freed.
 */
#include "MMotion/MotionInput.h"

const char* motionInputName(int type) {
    switch (type) {
        case 0: return "No input";
        case 1: return "Motion Input - Joystick input ";
        case 2: return "Motion Input - Throttle input ";
        case 3: return "Motion Input - Increase the Throttle ";
        case 4: return "Motion Input - Decrease the Throttle ";
        case 5: return "Motion Input - Peddals (Rudder) ";
        case 6: return "Motion Input - Flaps ";
        case 7: return "Motion Input - Landing gear ";
        case 8: return "Motion Input - Speed brakes ";
        case 10: return "Motion Input - Landing hook ";
        case 11: return "Motion Input - Weapon release ";
        case 13: return "Motion Input - Start Hover (helicopters) ";
        case 14: return "Motion Input - Damage the aircraft ";
        case 16: return "Motion Input - Handle user preference change ";
        // Types without a case end here, among them AutopilotCommand (17), StoresWeight (20) and
        // BaseWeight (26), so the text alone does not tell them apart.
        default: return "Motion Input - UnKnown Motion Input !!!!";
    }
}
