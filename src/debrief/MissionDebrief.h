#pragma once
// The one object per loaded mission that decides the mission's result while it runs and, when
// the mission is unloaded, replays the message log into the debriefing's lines, counters and
// score. Split by topic: MissionDebrief.cpp (lifecycle, messages, queries),
// MissionDebriefResult.cpp (the result), MissionDebriefReplay.cpp (the replay),
// MissionDebriefScore.cpp (the score), MissionDebriefCareer.cpp (the pilot's career records and
// awards), MissionDebriefQueries.cpp (the debriefing's queries).
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "debrief/CareerRecords.h"
#include "debrief/DebriefEventLine.h"
#include "debrief/DebriefEventRecord.h"
#include "debrief/DebriefObjectRecord.h"
#include "debrief/DebriefWeaponRecord.h"

class CEntity;
namespace career {
class Table;
}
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
    // A playback starts: the result is open again and the end not reached, so the replay
    // neither decides the mission nor writes its records when it ends.
    void reset();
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

    // --- the debriefing's queries: false unless finished and not closed. A null array gives
    // the count; a count below the number of entries gives false and writes nothing. ---
    bool getResultList(ResultLine* out, int& count) const;
    bool getDebriefEvents(DebriefEventLine* out, int& count) const;
    bool getKillGroups(DebriefGroupEntry* out, int& count);
    bool getLossGroups(DebriefGroupEntry* out, int& count);
    bool getControlledObjects(ControlledObject* out, int& count) const;
    bool getLossCauses(LossCause* out, int& count);
    bool getAwards(DebriefAward* out, int& count) const;
    // A count of 0 asks for the number of entries.
    bool getPlayerScores(PlayerScore* out, int& count) const;
    bool getMissionSummary(DebriefSummary& out) const;
    bool getKillParts(int out[4]) const;
    bool getLossParts(int out[4]) const;
    bool getControlTotals(ControlTotals& out) const;
    // The campaign's end movie when this mission completed the campaign.
    bool getEndMovie(std::string& out) const;

    // --- awards of the mission (valid until the next beginMission) ---
    bool isPromoted() const { return _promoted; }
    bool hasMissionMedal() const { return _missionMedal; }
    bool isCampaignCompleted() const { return _campaignCompleted; }
    bool isGameCompleted() const { return _gameCompleted; }
    const DebriefAward& rankBlock() const { return _rankBlock; }
    const DebriefAward& medalBlock() const { return _medalBlock; }
    const DebriefAward& campaignBlock() const { return _campaignBlock; }
    const DebriefAward& gameBlock() const { return _gameBlock; }
    void writeCareer();
    void fillScoreReport();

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

    // Career.
    void saveTable(career::Table& table);
    bool queriesAnswer() const { return _finished && !_closed; }
    bool isCareerCounted() const;
    void recordMissionPlayed();
    void recordMissionScore();
    void decidePromotion();
    void decideMissionMedal();
    void decideCampaignCompletion();
    void decideGameCompletion();
    void recordMissionAwards();
    void recordCampaign();
    void recordObjects();
    void recordWeapons();
    void recordFlightLevel();
    void recordPromotion();
    void updatePlayerData();
    void buildGroups();
    void buildLossCauses();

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

    DebriefAward _rankBlock, _medalBlock, _campaignBlock, _gameBlock;
    bool _groupsBuilt = false, _causesBuilt = false, _batchSaves = false;
    std::map<std::string, DebriefGroupEntry> _killGroups, _lossGroups;
    std::map<std::string, LossCause> _lossCauses;

    float _scoreFactor = 0.0f;
    int _killParts[3] = {};
    int _lossParts[3] = {};
    int _missionBonus = 0;
    int _score = 0;
};
