/*
 * Stores messages in posting order and passes each on to the radio and the debrief. A reaction may
 * post again from inside post(); the new message then lands behind the one that caused it.
 * Messages live until the log is destroyed, so pointers from at() must not outlive it.
 */
#include "debrief/MissionMessageLog.h"

#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessage.h"
#include "debrief/StatusMessages.h"
#include "mission/MissionLoader.h"
#include "radio/MissionSoundsManager.h"

MissionMessageLog::MissionMessageLog() = default;

MissionMessageLog::~MissionMessageLog() {
    for (MissionMessage* m : _messages) delete m;
}

void MissionMessageLog::post(MissionMessage* message) {
    if (!message) return;
    // In the log before anyone reacts, so a reader scanning back from it finds it.
    _messages.push_back(message);
    if (!message->getName().empty()) {
        auto* m = dynamic_cast<EntityMissionMessage*>(message);
        // A named message that carries no entities still reaches the radio, with null for both.
        MissionSoundsManager::instance().onMissionMessage(message->getType(), m ? m->entity(0) : nullptr,
                                                          m ? m->entity(1) : nullptr);
    }
    MissionDebrief* debrief = _debrief ? _debrief : (theMissionLoader ? theMissionLoader->debriefManager() : nullptr);
    if (debrief) debrief->onMissionMessage(message);
}

MissionMessage* MissionMessageLog::at(int index) const {
    if (index < 0 || index >= size()) return nullptr;
    return _messages[static_cast<size_t>(index)];
}

// Compares addresses, not contents; -1 means the message is not in this log.
int MissionMessageLog::indexOf(const MissionMessage* message) const {
    for (size_t i = 0; i < _messages.size(); ++i)
        if (_messages[i] == message) return static_cast<int>(i);
    return -1;
}
