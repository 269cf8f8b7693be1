// The game events that are player commands for the cockpit.
#include "MCockpit/MCockpit.h"
#include "SimUnit/SimGameEventHandler.h"
#include "mission/MissionLoader.h"

namespace {
enum class Gate { None, Cockpit, CockpitInput, CockpitInputControl };

// Ids that match no test fall to None and are dropped silently, so a new cockpit command needs its
// id added here. The ranges have gaps: 65 and 67 give CockpitInput, but 66 gives None.
Gate gateOf(int id) {
    if (id >= 1 && id <= 11) return Gate::CockpitInputControl;
    if ((id >= 12 && id <= 20) || (id >= 36 && id <= 62) || id == 65 || id == 67 || (id >= 69 && id <= 81) ||
        id == 92 || (id >= 95 && id <= 108) || (id >= 110 && id <= 113) || id == 116 || id == 117 || id == 122 ||
        id == 135 || id == 136)
        return Gate::CockpitInput;
    if (id == 23 || id == 24 || id == 134 || id == 154) return Gate::Cockpit;
    return Gate::None;
}
}  // namespace

void SimGameEventHandler::dispatchTableEvent(int id, const GameEventPayload& payload) {
    switch (gateOf(id)) {
    // Ids 1 to 11 need both flags, while the next group needs input alone. With both flags off, id
    // 23 still reaches the cockpit.
    case Gate::CockpitInputControl:
        if (_inputEnabled && _playerHasControl) forwardToCockpit(id, payload);
        break;
    case Gate::CockpitInput:
        if (_inputEnabled) forwardToCockpit(id, payload);
        break;
    case Gate::Cockpit:
        forwardToCockpit(id, payload);
        break;
    case Gate::None:
        break;
    }
}
