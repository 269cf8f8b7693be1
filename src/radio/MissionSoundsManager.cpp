#include "radio/MissionSoundsManager.h"

MissionSoundsManager& MissionSoundsManager::instance() {
    static MissionSoundsManager manager;
    return manager;
}

void MissionSoundsManager::playPhrase(const char* phrase, CEntity*, int, int, int) {
    if (!phrase) return;
    // The queue keeps the latest phrases only.
    if (_phrases.size() >= 64) _phrases.erase(_phrases.begin());
    _phrases.emplace_back(phrase);
}

void MissionSoundsManager::playPhrase(const char* phrase, CEntity* speaker, const char* text, int a, int b) {
    if (!phrase) return;
    _lastText = text ? text : "";
    playPhrase(phrase, speaker, 0, a, b);
}

void MissionSoundsManager::onFriendlyFire(CEntity*, CEntity*) {}

void MissionSoundsManager::playPhraseTemplate(CEntity* speaker, CEntity* target) {
    if (speaker && target) ++_targetReports;
}
