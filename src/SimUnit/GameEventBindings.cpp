/*
 * Supplies the fixed table that pairs command names with a game event id and the two payload words
 * posted with it. The table is built on the first call and shared by const reference afterwards.
 */
#include "SimUnit/GameEventTable.h"

#include "SimUnit/GameEvent.h"

// In the snap view rows word0 is an angle clockwise from ahead, so 135 degrees left is 360 - 135 =
// 225. The upward look holds 0, and straight ahead carries -1.
const std::vector<GameEventBinding>& defaultGameEventBindings() {
    // The flight-change labels name the flights by their callsigns.
    static const std::vector<GameEventBinding> bindings = {
        {"Snap View 135 Left", GameEvent::SnapView, 225, 1},
        {"Snap View Back", GameEvent::SnapView, 180, 2},
        {"Snap View 135 Right", GameEvent::SnapView, 135, 3},
        {"Snap View 90 Left", GameEvent::SnapView, 270, 4},
        {"Snap View 90 Right", GameEvent::SnapView, 90, 6},
        {"Snap View 45 Left", GameEvent::SnapView, 315, 7},
        {"Snap View Up 30", GameEvent::SnapView, 0, 8},
        {"Snap View 45 Right", GameEvent::SnapView, 45, 9},
        {"Straight Ahead View", GameEvent::SnapView, -1, -1},
        {"Close left floating window", GameEvent::CloseFloatingWindow, 0, 0},
        {"Close right floating window", GameEvent::CloseFloatingWindow, 1, 0},
        {"Close all floating windows", GameEvent::CloseFloatingWindow, 99, 0},
        {"Change Formation to Austin", GameEvent::ChangeFormation, 1, 0},
        {"Change Formation to Buick", GameEvent::ChangeFormation, 2, 0},
        {"Change Formation to Corvette", GameEvent::ChangeFormation, 3, 0},
        {"Change Formation to Dodge", GameEvent::ChangeFormation, 4, 0},
    };
    return bindings;
}
