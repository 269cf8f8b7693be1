/*
 * Passes _flag, which starts as 1, to the mission sounds manager as its active state when run.
 */
#include "radio/PhraseActivityEvent.h"

#include "radio/MissionSoundsManager.h"

int PhraseActivityEvent::execute() {
    MissionSoundsManager::instance().setActive(_flag != 0);
    return 0;
}

std::string PhraseActivityEvent::describe() const { return "Phrase activity event"; }

bool PhraseActivityEvent::rescheduleFromNow() const { return true; }
