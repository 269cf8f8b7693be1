#pragma once
// The mission radio manager: speaks the radio phrases of mission events. Created on first use
// and kept for the rest of the program.
#include <string>
#include <vector>

class CEntity;

class MissionSoundsManager {
public:
    static MissionSoundsManager& instance();

    // Plays a radio phrase for the speaking entity.
    void playPhrase(const char* phrase, CEntity* speaker, int argument, int, int);
    // A phrase that speaks a text (a name); the text is kept beside the phrase.
    void playPhrase(const char* phrase, CEntity* speaker, const char* text, int, int);
    const std::string& lastPhraseText() const { return _lastText; }
    // The radio report of an entity's new target.
    void playPhraseTemplate(CEntity* speaker, CEntity* target);
    int targetReports() const { return _targetReports; }
    // A shot of the player's that hit a friend.
    void onFriendlyFire(CEntity* shooter, CEntity* target);
    // The phrases asked for, oldest first (the radio's queue).
    const std::vector<std::string>& phrases() const { return _phrases; }
    void clearPhrases() { _phrases.clear(); }

    // Phrase activity: no radio phrase starts while it is clear.
    void setActive(bool on) { _active = on; }
    bool isActive() const { return _active; }

private:
    MissionSoundsManager() = default;
    bool _active = false;
    int _targetReports = 0;
    std::vector<std::string> _phrases;
    std::string _lastText;
};
