/*
 * Builds a phrase name from a command number and the flight-wide flag, then has the speaker play
 * it. The speaker is looked up when the event executes, so one that is gone by then stays silent.
 */
#include "MBrain/WingmanCmdEvent.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "kernel/EntityDescriptor.h"
#include "radio/MissionSoundsManager.h"

const char* WingmanCmdEvent::phraseKeyword(int32_t command) {
    // The index is the command number itself, so the null at 0 is padding and the order must not
    // change.
    static const char* const kKeywords[] = {nullptr,        "PROTECTME",   "BUGOUT",         "ENGAGEDESIGNATETARGET",
                                            "ENGAGEANYTARGETIMNOT", nullptr, "CLOSE",   "ECHELON_GO",
                                            "LINE_GO",      "TRAIL_GO",    "WEDGE_GO",       "CLOSE_GO",
                                            "SPREAD_GO",    "TANKS",       "HOLD",           "LASE_MY_TARGET",
                                            "REFUEL",       "STATUS",      "SORT",           "ENGAGE_LASER_TARGET"};
    return command >= 1 && command <= 19 ? kKeywords[command] : nullptr;
}

std::string WingmanCmdEvent::phraseName() const {
    const char* keyword = phraseKeyword(_command);
    if (!keyword) return {};
    // Command 7 given to the whole flight becomes "FORMATION_ECHELON_GO"; to one wingman it is
    // "WINGMAN_ECHELON_GO".
    return std::string(_flightWide ? "FORMATION_" : "WINGMAN_") + keyword;
}

int WingmanCmdEvent::execute() {
    const std::string phrase = phraseName();
    // A null identity is not looked up.
    CEntity* speaker = _speaker.isNull() ? nullptr : EntityRegistry::findById(_speaker);
    if (!phrase.empty() && speaker)
        MissionSoundsManager::instance().playPhrase(phrase.c_str(), speaker, _voiceText.c_str(), false, 0);
    return 0;
}

std::string wingmanVoiceText(const CEntity* entity) {
    return entity && entity->engineSound() ? entity->engineSound()->voicePrefix() : std::string();
}
