/*
 * Carries a scenario event id in 16 bits and raises it in the mission loader, but only when the
 * sender is the host.
 */
#include "multiplayer/ScenarioEventMessage.h"

#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

ScenarioEventMessage::ScenarioEventMessage(int32_t eventId)
    : NetMessage(kTypeId, MultiplayerGameManager::kEveryPlayer), _eventId(eventId) {}

int ScenarioEventMessage::apply() {
    if (sender() == MultiplayerGameManager::kHostPlayer && theMissionLoader)
        theMissionLoader->raiseScenarioEvent(_eventId, true);
    return 0;
}

void ScenarioEventMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(static_cast<uint32_t>(_eventId) & 0xFFFFu);
}

// The signed read restores negative ids: -1 travels as 0xFFFF. An id outside -32768 to 32767
// changes, so 40000 arrives as -25536.
bool ScenarioEventMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    int16_t id = 0;
    buffer.readInt16(id);
    if (buffer.isBad()) return false;
    _eventId = id;
    return true;
}
