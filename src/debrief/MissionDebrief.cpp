/*
 * Holds the debrief's state from one mission to the next and turns incoming mission messages into
 * result decisions and losses. beginMission empties the records, settles the player's side and
 * reopens the result; onMissionMessage then dispatches by message type until close makes it ignore
 * everything. The side tests and the scoreboard rely on the global managers and fall back to a
 * neutral answer or do nothing when those are absent.
 */
#include "debrief/MissionDebrief.h"

#include "CEntity/CEntity.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/MStatus.h"
#include "debrief/DebriefRecords.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/ScoreReportClient.h"

namespace {
// Callsigns of the flights whose losses the status component treats apart.
constexpr int kCorvette = 3;
constexpr int kDodge = 4;
}  // namespace

MissionDebrief::MissionDebrief() = default;

MissionDebrief::~MissionDebrief() {
    clearRecords();
    if (theMissionLoader)
        if (ScoreReportClient* c = theMissionLoader->scenarioManager().scoreReporter()) c->reset();
}

// Leaves the score, the result flags and the award blocks alone; beginMission resets those itself.
void MissionDebrief::clearRecords() {
    _eventLines.clear();
    _resultCountLimit = 0;
    _resultText.clear();
    _debriefEvents.clear();
    _objects.clear();
    _weapons.clear();
    _playerScores.clear();
    _targets.clear();
    _mustOccur.clear();
    _mustNotOccur.clear();
    // Dropped together with _objects, so that no pointer to an object record outlives the map's
    // entries.
    _controlRecord = nullptr;
    _controlStart = 0.0;
    _endTime = 0.0;
    for (int& p : _killParts) p = 0;
    for (int& p : _lossParts) p = 0;
    _missionBonus = 0;
    _groupsBuilt = _causesBuilt = false;
    _killGroups.clear();
    _lossGroups.clear();
    _lossCauses.clear();
}

void MissionDebrief::beginMission() {
    // Must come before buildTargetSet and readReactionEvents: it empties _targets, _mustOccur and
    // _mustNotOccur, so running it later would wipe what was gathered for the new mission.
    clearRecords();
    DebriefRecords::init();
    _missionName = theMissionLoader ? theMissionLoader->scenarioManager().selectedMissionName() : std::string();
    MultiplayerGameManager* mp = theMultiplayerGameManager;
    if (mp && mp->isInSession() && mp->sideChosen()) {
        _sideName = mp->getPlayerSide(mp->localPlayer()) == 2 ? "Red" : "Blue";
        _multiplayer = true;
    } else {
        _sideName = "Blue";
        _multiplayer = false;
    }
    _score = 0;
    _scoreFactor = 0.0f;
    buildTargetSet();
    readReactionEvents();
    _started = _passed = _failed = _endReached = _endHandled = _finished = false;
    _promoted = _missionMedal = _campaignCompleted = _gameCompleted = false;
    _rankBlock = _medalBlock = _campaignBlock = _gameBlock = DebriefAward();
    _closed = _passLineLogged = _failLineLogged = _airToGround = false;
    _passNoticeScheduled = false;
}

void MissionDebrief::close() { _closed = true; }

// Keeps the records, the score and _closed, so a closed debrief stays closed until beginMission.
void MissionDebrief::reset() {
    _started = _passed = _failed = _endReached = _endHandled = _finished = false;
    _passNoticeScheduled = false;
}

MissionMessageLog* MissionDebrief::log() const {
    if (_log) return _log;
    return theMissionLoader ? theMissionLoader->messageLog() : nullptr;
}

// Takes the message over from the caller: it goes to the log, or is deleted here when there is
// none, so the caller must not use it afterwards.
void MissionDebrief::post(MissionMessage* message) {
    if (MissionMessageLog* l = log())
        l->post(message);
    else
        delete message;
}

bool MissionDebrief::isAllOutWar() const {
    return theMissionLoader && theMissionLoader->scenarioManager().isAllOutWarMission("");
}

void MissionDebrief::onMissionMessage(MissionMessage* message) {
    if (_closed || !message) return;
    switch (message->getType()) {
    case 1:
        _started = true;
        break;
    case 2:
        onMissionEnd(*message);
        break;
    case 3:
        // The guard keeps a repeated message from deciding the same result twice; the failed case
        // below does likewise with its own flag.
        if (!_passed) setMissionPassed(false);
        break;
    case 4:
        if (!_failed) setMissionFailed(false);
        break;
    case 6:
        // The type number is the only check behind these casts, so a message posted as 6, 7 or 8
        // must really be of the matching class.
        recordLoss(static_cast<SplashMessage*>(message)->victim());
        break;
    case 7:
    case 8:
        recordLoss(static_cast<EntityMissionMessage*>(message)->party(0));
        break;
    case 13:
        recordTextEvent(message->getName());
        break;
    default:
        break;
    }
}

bool MissionDebrief::isDodgeOrCorvetteFlight(const CEntity* entity) {
    if (!theFormationsManager || !entity) return false;
    const Formation* f = theFormationsManager->getFormationOf(entity);
    return f && (f->getCallsign() == kDodge || f->getCallsign() == kCorvette);
}

// Three rules in order: in all-out war only players count as friendly, in a session with sides
// chosen the local side decides, and otherwise sides 2 and 3 are hostile.
bool MissionDebrief::isFriendly(const MessageEntity& e) const {
    if (isAllOutWar()) return e.isPlayer();
    MultiplayerGameManager* mp = theMultiplayerGameManager;
    if (mp && mp->isInSession() && mp->sideChosen()) {
        const int local = mp->getPlayerSide(mp->localPlayer());
        // Only sides 1 and 2 can be hostile here. With local side 2, an entity of side 1 is not
        // friendly, while one of side 2 or 3 is.
        return !((e.side == 1 || e.side == 2) && e.side != local);
    }
    return !(e.side == 2 || e.side == 3);
}

void MissionDebrief::setPlayerScore(int player, int kills, int deaths) {
    if (!theMultiplayerGameManager) return;
    // The scores are keyed by name, so the player number must still resolve to a name. The values
    // replace the earlier ones and are not added up.
    DebriefPlayerScore& s = playerScore(theMultiplayerGameManager->getPlayerName(player));
    s.kills = kills;
    s.deaths = deaths;
}

// Creates the entry on first use. The reference stays valid while other players are added, but not
// past clearRecords.
DebriefPlayerScore& MissionDebrief::playerScore(const std::string& name) {
    DebriefPlayerScore& s = _playerScores[name];
    s.name = name;
    return s;
}
