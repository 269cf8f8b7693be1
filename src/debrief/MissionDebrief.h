#pragma once
// The one object per loaded mission that decides the mission's result while it runs and, when
// the mission is unloaded, replays the message log into the debriefing's lines, counters and
// score. Split by topic: MissionDebrief.cpp (lifecycle, messages, queries),
// MissionDebriefResult.cpp (the result), MissionDebriefReplay.cpp (the replay),
// MissionDebriefScore.cpp (the score).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debrief/DebriefEventLine.h"
#include "debrief/DebriefEventRecord.h"
#include "debrief/DebriefObjectRecord.h"
#include "debrief/DebriefWeaponRecord.h"

class CEntity;
class MissionMessage;
class MissionMessageLog;
struct MessageEntity;
class SplashMessage;
class EjectMessage;
class WingmanDownMessage;
class WeaponFiredMessage;
class PlayerHitMessage;
class PlayerControlMessage;

class MissionDebrief {
public:
    // The delays after a decision before the shell hears of it.
    static constexpr double kPassNoticeDelay = 10.0;
    static constexpr double kFailNoticeDelay = 15.0;
    static constexpr double kOverNoticeDelay = 10.0;
    // The network command that carries the host's decision.
    static constexpr int kResultCommand = 53;

    MissionDebrief();
    ~MissionDebrief();
    MissionDebrief(const MissionDebrief&) = delete;
    MissionDebrief& operator=(const MissionDebrief&) = delete;

    // --- lifecycle ---
    // The mission's entities, flights and reaction events exist: the result starts open.
    void beginMission();
    // A session reset its game: every message and query is ignored until the next mission.
    void close();
    // The mission was unloaded: the replay, the score and the career records. Nothing unless
    // the mission's end was reached.
    void finishMission();
    // The message log replayed by finishMission; the mission context's by default.
    void setMessageLog(MissionMessageLog* log) { _log = log; }

    // --- the result while the mission runs ---
    void onMissionMessage(MissionMessage* message);
    void setMissionPassed(bool forced);
    void setMissionFailed(bool forced);
    bool isMissionPassed() const { return !_closed && _passed; }
    bool isMissionFailed() const { return !_closed && _failed; }
    bool isEndReached() const { return !_closed && _endReached; }
    bool isStarted() const { return !_closed && _started; }
    bool isFinished() const { return !_closed && _finished; }
    bool isClosed() const { return _closed; }
    // The entity's flight has the callsign Dodge or Corvette.
    static bool isDodgeOrCorvetteFlight(const CEntity* entity);
    bool isOwnSideAlive() const;
    bool isOtherSideAlive() const;
    // Control message 22: the all-against-all scoreboard of that player.
    void setPlayerScore(int player, int kills, int deaths);

    const std::string& missionName() const { return _missionName; }
    const std::string& sideName() const { return _sideName; }
    bool isMultiplayer() const { return _multiplayer; }
    size_t targetCount() const { return _targets.size(); }
    size_t mustOccurCount() const { return _mustOccur.size(); }

    // --- after the replay ---
    const std::vector<DebriefEventLine>& eventLines() const { return _eventLines; }
    int resultCountLimit() const { return _resultCountLimit; }
    const std::string& resultText() const { return _resultText; }
    const std::map<float, DebriefEventRecord>& debriefEvents() const { return _debriefEvents; }
    const std::map<std::string, DebriefObjectRecord>& objectRecords() const { return _objects; }
    const std::map<std::string, DebriefWeaponRecord>& weaponRecords() const { return _weapons; }
    const std::map<std::string, DebriefPlayerScore>& playerScores() const { return _playerScores; }
    double endTime() const { return _endTime; }
    bool registerDebriefEvent(const std::string& name);

    // --- the score ---
    int score() const { return _score; }
    float scoreFactor() const { return _scoreFactor; }
    int killScore(int part) const { return part >= 0 && part < 3 ? _killParts[part] : 0; }
    int lossScore(int part) const { return part >= 0 && part < 3 ? _lossParts[part] : 0; }
    int missionBonus() const { return _missionBonus; }
    int countAirKills() const;
    int countGroundKills() const;
    // The mission's event list, as (whole seconds, text); a recording keeps it as its index.
    std::vector<std::pair<int, std::string>> getResultList() const;

private:
    void clearRecords();
    void buildTargetSet();
    void readReactionEvents();
    void recordLoss(const MessageEntity& entity);
    void recordTextEvent(const std::string& name);
    void onMissionEnd(const MissionMessage& message);
    void declareTie();
    void schedule(int code, double delay);
    void post(MissionMessage* message);
    MissionMessageLog* log() const;
    bool isAllOutWar() const;
    bool isFriendly(const MessageEntity& entity) const;

    // Replay.
    DebriefEventLine& newEventLine();
    DebriefObjectRecord& objectRecord(const MessageEntity& entity);
    DebriefWeaponRecord& weaponRecord(const std::string& name);
    void bookKill(const SplashMessage& m);
    void bookEjection(const EjectMessage& m, int index);
    void bookCrash(const WingmanDownMessage& m, int index);
    void bookShots(const WeaponFiredMessage& m);
    void bookHits(const PlayerHitMessage& m);
    void bookControlChange(const PlayerControlMessage& m);
    void bookSurvivors();
    void bookAllOutWar();
    void bookQuickMission();
    void checkThirdFailure();
    std::string playerNameAt(const MessageEntity& entity, int index) const;
    // The replay asks the same few names thousands of times; the tables answer each once.
    const std::string& objectCategory(const std::string& baseObject);
    const std::string& weaponCategory(const std::string& weapon);
    DebriefPlayerScore& playerScore(const std::string& name);
    void addDebriefEvent(float index, const std::string& name, const std::string& text, bool bad);
    void writeCareer() {}

    // Score.
    void computeScore();
    void computeScoreFactor();
    void computeKillScores();
    void computeLossScores();

    MissionMessageLog* _log = nullptr;
    bool _closed = false, _started = false, _passed = false, _failed = false;
    bool _endReached = false, _endHandled = false, _finished = false;
    bool _passLineLogged = false, _failLineLogged = false;
    bool _multiplayer = false;
    bool _promoted = false, _missionMedal = false, _campaignCompleted = false, _gameCompleted = false;
    bool _passNoticeScheduled = false;
    std::string _missionName;
    std::string _sideName = "Blue";
    std::map<std::string, int> _targets;
    std::map<std::string, int> _mustOccur, _mustNotOccur;

    std::vector<DebriefEventLine> _eventLines;
    int _resultCountLimit = 0;
    std::string _resultText;
    std::map<float, DebriefEventRecord> _debriefEvents;
    std::map<std::string, DebriefObjectRecord> _objects;
    std::map<std::string, DebriefWeaponRecord> _weapons;
    std::map<std::string, DebriefPlayerScore> _playerScores;
    double _endTime = 0.0;
    DebriefObjectRecord* _controlRecord = nullptr;
    double _controlStart = 0.0;
    bool _airToGround = false;
    std::map<std::string, std::string> _objectCategories, _weaponCategories;

    float _scoreFactor = 0.0f;
    int _killParts[3] = {};
    int _lossParts[3] = {};
    int _missionBonus = 0;
    int _score = 0;
};
