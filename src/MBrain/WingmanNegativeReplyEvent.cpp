/*
 * Schedules a wingman's refusal and plays it when its time comes. The event takes the identity and
 * voice text at scheduling, and finds the speaker again on execution.
 */
#include "MBrain/WingmanNegativeReplyEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/WingmanCmdEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "radio/MissionSoundsManager.h"

int WingmanNegativeReplyEvent::execute() {
    CEntity* speaker = _speaker.isNull() ? nullptr : EntityRegistry::findById(_speaker);
    if (speaker) MissionSoundsManager::instance().playPhrase("WINGMAN_REPLY_NEGATIVE", speaker, _voiceText.c_str(), false, 0);
    return 0;
}

bool scheduleWingmanNegativeReply(bool spoken, double time, CEntity* wingman) {
    // The event is created only after these tests, so a refused call allocates nothing.
    if (!spoken || !wingman || !wingman->descriptor() || !theSimGameEventHandler) return false;
    return theSimGameEventHandler->scheduleEvent(
               new WingmanNegativeReplyEvent(wingman->descriptor()->id, wingmanVoiceText(wingman)), time, 0.0) != 0;
}
