#include "debrief/MissionMessageLog.h"

#include "debrief/MissionMessage.h"
#include "debrief/StatusMessages.h"
#include "radio/MissionSoundsManager.h"

MissionMessageLog::MissionMessageLog() = default;

MissionMessageLog::~MissionMessageLog() {
    for (MissionMessage* m : _messages) delete m;
}

void MissionMessageLog::post(MissionMessage* message) {
    if (!message) return;
    _messages.push_back(message);
    // Splashes and losses are the radio's calls too.
    if (auto* m = dynamic_cast<EntityMissionMessage*>(message); m && (m->type() == 6 || m->type() == 8))
        MissionSoundsManager::instance().onMissionMessage(m->type(), m->entity(0), m->entity(1));
}

MissionMessage* MissionMessageLog::at(int index) const {
    if (index < 0 || index >= size()) return nullptr;
    return _messages[static_cast<size_t>(index)];
}

int MissionMessageLog::indexOf(const MissionMessage* message) const {
    for (size_t i = 0; i < _messages.size(); ++i)
        if (_messages[i] == message) return static_cast<int>(i);
    return -1;
}
