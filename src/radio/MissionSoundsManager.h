#pragma once
// The mission radio: every radio call of the running mission names a phrase and its speaker
// here. The manager decides whether the phrase may be spoken now (activity, speaker, per-phrase
// gate), expands its template through the phrase template language, hands the words to the
// word player and shows the text line. Created on first use and kept for the rest of the program.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CEntity/EntityId.h"
#include "kernel/IntervalTimer.h"
#include "kernel/Vec3.h"
#include "radio/PhraseKeywordRegistry.h"

class CEntity;

class MissionSoundsManager : public PhraseExpander {
public:
    // Nesting of phrase names and calls deeper than this expands to nothing (and is logged).
    static constexpr int kMaxDepth = 16;

    static MissionSoundsManager& instance();
    ~MissionSoundsManager() override;

    // Speaks the named phrase for the speaker in the voice folder (empty: the speaker's voice,
    // else the player's); force skips the speaker checks; display (0 none) shows the text line
    // as a highlighted message. The word player's result, or -1 when refused.
    int playPhrase(const char* phrase, CEntity* speaker, const char* voiceFolder = "", bool force = false,
                   int display = 0);
    // The radio report of an entity's new target.
    void playPhraseTemplate(CEntity* speaker, CEntity* target);
    // The radar-lock call 2 s after the lock: the player's own at once; an own flight member's at
    // most every 30 s; an enemy flight's once; never the same locker twice running.
    void sayRadarLock(const EntityId& locker, const EntityId& target, const std::string& voice);
    int targetReports() const { return _targetReports; }
    // A shot of the player's that hit something: a friend complains, at most once in 10 s.
    void onFriendlyFire(CEntity* shooter, CEntity* target);
    // The mission message log's hook: a splash (type 6: shooter, victim) or a wingman down
    // (type 8: the entity lost). The wingman-down call's result; -1 otherwise.
    int onMissionMessage(int type, CEntity* first, CEntity* second);
    // A kill: a wingman lost is called at once, a friendly flight's kills 2 s later, several
    // within the shooter's 10 s window as one.
    void onSplash(CEntity* shooter, CEntity* victim);
    // The entities of the last splash or wingman-down call; null when gone.
    CEntity* getLastShooter() const;
    CEntity* getLastVictim() const;
    // A friendly flight member passed a waypoint (kind 11: the initial point).
    int playWaypointReport(CEntity* entity, int unused, int waypointKind);
    // Missing, out of play, an aircraft on the ground or a helicopter slower than 10 m/s.
    static bool isGroundedOrSlow(CEntity* entity);
    // Belongs to a flight called Austin, Buick, Corvette or Dodge, on the player's side.
    static bool isFriendlyFlightMember(const CEntity* entity);
    // The delayed splash call: its victim is still the shooter's latest (SPLASH_MESSAGE), or
    // another came in the window (MULTIPLE_SPLASH_MESSAGE).
    void sayDelayedSplash(const EntityId& shooter, const EntityId& victim);
    // The tanker dialogue of a receiver (type 0 no tanker, 3 request vector, 4 tanker chosen,
    // 6 vector, 7 join, 8 connected, 10 disconnect, 14 and 15 pre-contact, ...): its phrase names
    // the types asked for are kept in order. Only the player's formation is spoken to; calls come
    // at least 3 s apart, one asked too early is tried again 3 s later. False when silent or
    // deferred.
    bool playTankerMessage(CEntity* tanker, CEntity* receiver, int type);
    // A deferred tanker call (not kept again among the types asked for).
    bool deliverTankerMessage(CEntity* tanker, CEntity* receiver, int type);
    // The boom operator's direction call for the receiver's offset from the boom tip.
    void playBoomerDirections(const Vec3& offset, CEntity* tanker);
    const std::vector<int>& tankerMessages() const { return _tankerMessages; }
    int boomerCalls() const { return _boomerCalls; }
    const Vec3& boomerOffset() const { return _boomerOffset; }
    void clearTankerMessages() {
        _tankerMessages.clear();
        _boomerCalls = 0;
    }
    // The phrases asked for, oldest first, whether spoken or refused (the latest 64).
    std::vector<std::string> phrases() const;
    void clearPhrases() { _recentCount = _recentNext = 0; }

    // Phrase activity: no radio phrase starts while it is clear. Set 10 s after a mission start;
    // nothing clears it again.
    void setActive(bool on) { _active = on; }
    bool isActive() const { return _active; }

    // The phrase template language.
    void expand(std::string& out, const std::string& source, CEntity* speaker) override;
    std::string evaluateVariable(const std::string& name, CEntity* speaker);
    std::string evaluateFunctionCall(const std::string& name, const std::vector<std::string>& args, CEntity* speaker);
    static bool isVariableToken(const std::string& text) { return !text.empty() && text[0] == '%'; }
    static bool isFunctionCallToken(std::string_view text);
    static size_t callTextLength(std::string_view text);

    // The 43 keywords of the template language: 19 functions and 24 variables.
    static void registerRadioKeywords(PhraseKeywordRegistry& registry);
    // Reads the phrase names and their gate times again (tests, and a mission whose phrase
    // files changed).
    void readPhraseProperties();
    // Whether a name is a known phrase (a template or a name asked for).
    bool isPhraseName(const std::string& name) const { return _phraseGates.find(name) != _phraseGates.end(); }

private:
    MissionSoundsManager();
    void expandAt(std::string& out, const std::string& source, CEntity* speaker, int depth);
    std::string expandedText(const std::string& templateName, CEntity* speaker);
    int speak(const std::string& text, const std::string& voice, int display, CEntity* speaker, const char* phrase);
    int playAllOutWarPhrase(const char* phrase, CEntity* speaker);
    void record(const char* phrase);

    // Looked up by the caller's text as it is: a refusal at a gate allocates nothing.
    std::map<std::string, std::unique_ptr<IntervalTimer>, std::less<>> _phraseGates;
    IntervalTimer _friendlyFireGate{10.0f};
    IntervalTimer _tankerGate{3.0f};
    bool _newPhrases = true;
    bool _active = false;
    int _depth = 0;
    bool _overflowed = false;
    int _targetReports = 0;
    EntityId _lastShooter, _lastVictim;
    EntityId _lastLocker, _lockPlayer;
    double _lastLockCheck = 0.0;
    std::map<uint32_t, double> _ownLockTimes;        // packed locker -> not reported again before
    std::map<int, double> _enemyFormationLocks;      // formation number -> reported at
    std::map<uint32_t, double> _singleLockTimes;     // packed locker -> not reported again before
    std::map<uint32_t, uint32_t> _splashVictims;      // packed shooter -> packed latest victim
    std::map<uint32_t, double> _splashWindowEnds;     // packed shooter -> end of its window
    std::array<std::string, 64> _recent;  // a ring whose strings keep their storage
    size_t _recentNext = 0, _recentCount = 0;
    PhraseKeywordRegistry* _registered = nullptr;
    std::vector<int> _tankerMessages;
    int _boomerCalls = 0;
    Vec3 _boomerOffset;
};
