/*
 * Carries a script entry number in 16 bits and raises it as a scenario event in the mission
 * loader. apply returns 1 only if the host sent it and a loader exists.
 */
#include "multiplayer/ScriptEntryMessage.h"

#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"

ScriptEntryMessage::ScriptEntryMessage(int32_t entry) : NetMessage(kKind, kEveryPlayer), _scriptEntry(entry) {}

int ScriptEntryMessage::apply() {
    if (sender() != MultiplayerGameManager::kHostPlayer || !theMissionLoader) return 0;
    theMissionLoader->raiseScenarioEvent(_scriptEntry, true);
    return 1;
}

void ScriptEntryMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(static_cast<uint32_t>(_scriptEntry) & 0xFFFFu);
}

// The signed 16-bit read brings negative entries back, and _scriptEntry changes only after a good
// read.
bool ScriptEntryMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    int16_t entry = 0;
    buffer.readInt16(entry);
    if (buffer.isBad()) return false;
    _scriptEntry = entry;
    return true;
}
