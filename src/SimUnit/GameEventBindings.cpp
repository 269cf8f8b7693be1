#include "SimUnit/GameEventTable.h"

const std::vector<GameEventBinding>& defaultGameEventBindings() {
    // The flight-change labels name the flights by their callsigns.
    static const std::vector<GameEventBinding> bindings = {
        {"Snap View 135 Left", 27, 225, 1},
        {"Snap View Back", 27, 180, 2},
        {"Snap View 135 Right", 27, 135, 3},
        {"Snap View 90 Left", 27, 270, 4},
        {"Snap View 90 Right", 27, 90, 6},
        {"Snap View 45 Left", 27, 315, 7},
        {"Snap View Up 30", 27, 0, 8},
        {"Snap View 45 Right", 27, 45, 9},
        {"Straight Ahead View", 27, -1, -1},
        {"Close left floating window", 157, 0, 0},
        {"Close right floating window", 157, 1, 0},
        {"Close all floating windows", 157, 99, 0},
        {"Change Formation to Austin", 161, 1, 0},
        {"Change Formation to Buick", 161, 2, 0},
        {"Change Formation to Corvette", 161, 3, 0},
        {"Change Formation to Dodge", 161, 4, 0},
    };
    return bindings;
}
