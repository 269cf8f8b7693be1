// The replay of the message log at unload: event lines, object and weapon counters, control
// times, debrief events and, in all-out war, the players' tallies.

#include <algorithm>
#include <cstdio>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/MStatus.h"
#include "debrief/DebriefRecords.h"
#include "debrief/DebriefingStrings.h"
#include "debrief/EjectMessage.h"
#include "debrief/MissionDebrief.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/PlayerLeftMessage.h"
#include "debrief/StatusMessages.h"
#include "debrief/WeaponFiredMessage.h"
#include "gamedb/CampaignManager.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/crt.h"
#include "platform/dbg.h"

namespace {

// Added to a weapon's name so that its use in ground mode gets a record of its own. Shots, hits
// and kills must build the same key, or they would land in different records.
constexpr const char* kAgSuffix = " AG Mode";
constexpr int kMustDestroy = 1;

bool isGunCategory(const std::string& c) { return c == "AA Gun" || c == "AG Gun"; }

}  // namespace

// The reference is meant for filling the line at once; no caller keeps it past the next new line.
DebriefEventLine& MissionDebrief::newEventLine() {
    _eventLines.emplace_back();
    return _eventLines.back();
}

// Looks the category up once per mission and keeps an empty answer too. finishMission clears both
// caches before the replay, so the tables are read afresh. An empty category makes bookKill and
// bookCrash ignore the object.
const std::string& MissionDebrief::objectCategory(const std::string& baseObject) {
    auto it = _objectCategories.find(baseObject);
    if (it == _objectCategories.end()) it = _objectCategories.emplace(baseObject, DebriefRecords::getObjectCategory(baseObject)).first;
    return it->second;
}

const std::string& MissionDebrief::weaponCategory(const std::string& weapon) {
    auto it = _weaponCategories.find(weapon);
    if (it == _weaponCategories.end()) it = _weaponCategories.emplace(weapon, DebriefRecords::getWeaponCategory(weapon)).first;
    return it->second;
}

// Finds the type's record or creates it with its names filled in. bookKill holds two of these
// references at once and _controlRecord points to one throughout the replay, so the container must
// not move its entries when it grows.
DebriefObjectRecord& MissionDebrief::objectRecord(const MessageEntity& entity) {
    auto [it, added] = _objects.try_emplace(entity.text3);
    DebriefObjectRecord& r = it->second;
    if (added) {
        r.key = entity.text3;
        r.displayName = entity.text2;
        r.category = objectCategory(entity.text3);
        r.subcategory = DebriefRecords::getSubcategory(entity.text3);
    }
    return r;
}

DebriefWeaponRecord& MissionDebrief::weaponRecord(const std::string& name) {
    auto [it, added] = _weapons.try_emplace(name);
    DebriefWeaponRecord& r = it->second;
    if (added) {
        r.name = name;
        r.category = weaponCategory(name);
        // Sets how many rounds one counted gun shot stands for: 4 when either name part is found,
        // otherwise 2. recordWeapons applies it after the replay; until then the counters hold the
        // logged counts.
        if (isGunCategory(r.category))
            r.shotsPerMessage = name.find("PGU28") != std::string::npos || name.find("M61") != std::string::npos ? 4 : 2;
    }
    return r;
}

// Runs once, and only after the end was reached. It replays the log in order, because shots set
// the mode used by later hits and control changes depend on the ones before, then computes the
// score and writes the career.
void MissionDebrief::finishMission() {
    if (_finished || _closed || !_endReached) return;
    _objectCategories.clear();
    _weaponCategories.clear();
    MissionMessageLog* l = log();
    // All-out war gets a replay of its own for its lines and tallies. The ordinary replay still
    // follows to fill the counters, and the limit taken here keeps its lines out of the result
    // list.
    if (isAllOutWar()) {
        bookAllOutWar();
        _resultCountLimit = static_cast<int>(_eventLines.size());
    }
    for (int i = 0; l && i < l->size(); ++i) {
        MissionMessage* m = l->at(i);
        if (!m) continue;
        // The casts below rely on the type number alone, so each number must match the class used
        // for it.
        switch (m->getType()) {
        case 1:
            newEventLine().setMissionStart(*m);
            break;
        case 2:
            _endTime = m->time();
            newEventLine().setMissionEnd(*m);
            // Closes the stretch of control still open at the end: taken at 120 and ended at 300,
            // it adds 180 seconds. Without this the last aircraft would get no time.
            if (_controlRecord) _controlRecord->totalPlayerControlTime += _endTime - _controlStart;
            bookSurvivors();
            break;
        case 3:
            // A pass is shown only if nothing was decided before it, while a failure is stopped
            // only by an earlier failure. A failure logged after a pass therefore adds its line
            // and replaces the result text.
            if (_passLineLogged || _failLineLogged) break;
            newEventLine().setMissionPassed(*m);
            _resultText = DebriefRecords::getEventText("Pass");
            _passLineLogged = true;
            break;
        case 4:
            if (_failLineLogged) break;
            newEventLine().setMissionFailed(*m);
            _resultText = DebriefRecords::getEventText("Fail");
            // Called after the usual text is set, because it may replace it.
            checkThirdFailure();
            _failLineLogged = true;
            break;
        case 15:
            if (_passed || _failed) break;
            _resultText = DebriefRecords::getEventText("Tie");
            newEventLine().setMissionTie(*m);
            break;
        case 6:
            bookKill(*static_cast<SplashMessage*>(m));
            break;
        case 7:
            bookEjection(*static_cast<EjectMessage*>(m), i);
            break;
        case 8:
            bookCrash(*static_cast<WingmanDownMessage*>(m), i);
            break;
        case 9:
            bookShots(*static_cast<WeaponFiredMessage*>(m));
            break;
        case 10:
            bookHits(*static_cast<PlayerHitMessage*>(m));
            break;
        case 12:
            bookControlChange(*static_cast<PlayerControlMessage*>(m));
            break;
        case 14:
            registerDebriefEvent(m->getName());
            break;
        default:
            break;
        }
    }
    // Comes after the replay, since it replaces the result text chosen there.
    if (theMissionLoader && theMissionLoader->campaignName() == "QME" && !isRevivalEnabled()) bookQuickMission();
    _finished = true;
    DebriefRecords::init();
    // The score must be ready before writeCareer, which compares it with the stored one.
    computeScore();
    writeCareer();
    for (const DebriefEventLine& line : _eventLines)
        plat::dbg::debugOut(("Debrief: " + std::to_string(line.time()) + " " + std::to_string(line.tone()) + " " +
                             line.text() + "\n").c_str());
    char figures[64];
    std::snprintf(figures, sizeof figures, "Debrief: score %d factor %g result ", _score, double(_scoreFactor));
    plat::dbg::debugOut(figures + _resultText + "\n");
}

void MissionDebrief::checkThirdFailure() {
    CampaignManager* c = theMissionLoader ? theMissionLoader->campaignManager() : nullptr;
    if (!c || plat::crt::stricmp(c->getCampaignType().c_str(), "Future") != 0) return;
    bool passed = false;
    int32_t played = 0;
    DebriefRecords::lookupBool("MissionData", "MissionPtr", _missionName, "MissionPassed", passed);
    DebriefRecords::lookupLong("MissionData", "MissionPtr", _missionName, "MissionPlayed", played);
    // The career is not yet written at this point, so the stored count leaves out the current
    // flight: 2 stored flights make this the third. On a later failure the count is higher and the
    // usual text stays.
    if (played == 2 && !passed) _resultText = debriefString("Failed3TimesStr");
}

void MissionDebrief::bookKill(const SplashMessage& m) {
    if (objectCategory(m.victim().text3).empty()) return;
    std::string key = m.weaponName;
    // _airToGround is the mode of the last logged shot, so a gun kill by the player goes to the
    // same key that bookShots used.
    if (m.shooterIsPlayer && _airToGround && weaponCategory(m.weaponName) == "AA Gun") key += kAgSuffix;
    DebriefObjectRecord& s = objectRecord(m.shooter());
    DebriefObjectRecord& v = objectRecord(m.victim());
    DebriefWeaponRecord& w = weaponRecord(key);
    // Kills and losses are counted on the victim's type, not the shooter's; only
    // playerKillsWhileUsing goes to the shooter. Anything shot down by the other side is a loss. A
    // friendly shot down by its own side counts both as a friendly kill and as a loss.
    if (!isFriendly(m.shooter())) {
        v.losses += 1;
        if (m.victimIsPlayer) {
            v.playerLostWhileUsing += 1;
            w.playerKilled += 1;
        }
    } else if (isFriendly(m.victim())) {
        v.friendlyKills += 1;
        v.losses += 1;
    } else {
        v.kills += 1;
        if (m.shooterIsPlayer) {
            s.playerKillsWhileUsing += 1;
            v.playerKills += 1;
            w.kills += 1;
        }
    }
    newEventLine().setKill(m);
}

void MissionDebrief::bookEjection(const EjectMessage& m, int index) {
    DebriefObjectRecord& r = objectRecord(m.party(0));
    if (isFriendly(m.party(0))) {
        if (m.isPlayer) {
            r.playerLostWhileUsing += 1;
            r.playerEjected += 1;
        }
        r.losses += 1;
    }
    if (m.isPlayer) {
        const PlayerWasHitMessage* hit = nullptr;
        MissionMessageLog* l = log();
        // Searches back from the ejection for the latest hit on this same player and charges the
        // ejection to that weapon. With no hit in the log it counts as a crash, so getLossCauses
        // still has a cause for it.
        for (int j = index - 1; l && j >= 0 && !hit; --j)
            if (auto* h = dynamic_cast<const PlayerWasHitMessage*>(l->at(j)); h && h->party(0).sameIdentity(m.party(0))) hit = h;
        if (hit)
            weaponRecord(hit->weaponName).playerEjected += 1;
        else
            r.playerCrashedWhileUsing += 1;
    }
    newEventLine().setEjection(m);
}

void MissionDebrief::bookCrash(const WingmanDownMessage& m, int index) {
    // A crash after an ejection is left to bookEjection, so that the same aircraft is not counted
    // as lost twice.
    if (objectCategory(m.party(0).text3).empty() || m.ejected) return;
    DebriefObjectRecord& r = objectRecord(m.party(0));
    if (isFriendly(m.party(0))) {
        if (m.isPlayer) {
            r.playerLostWhileUsing += 1;
            r.playerCrashedWhileUsing += 1;
        }
        r.losses += 1;
    } else {
        // An enemy that goes down counts as a kill for the side even if nobody hit it; the player
        // gets credit only through the search below.
        r.kills += 1;
        // The player's most recent hit on it earns the kill; earlier hits earn nothing more.
        MissionMessageLog* l = log();
        for (int j = index - 1; l && j >= 0; --j) {
            auto* h = dynamic_cast<const PlayerHitMessage*>(l->at(j));
            if (!h || !h->victim().sameIdentity(m.party(0))) continue;
            r.playerKills += 1;
            objectRecord(h->shooter()).playerKillsWhileUsing += 1;
            break;
        }
    }
    newEventLine().setLoss(m);
}

void MissionDebrief::bookShots(const WeaponFiredMessage& m) {
    std::string key = m.weaponName;
    // Remembered for bookHits and bookKill, which use the mode of the latest shot to choose their
    // record.
    _airToGround = m.airToGround;
    if (m.airToGround) key += kAgSuffix;
    weaponRecord(key).fired += m.count;
}

void MissionDebrief::bookHits(const PlayerHitMessage& m) {
    std::string key = m.weaponName;
    if (_airToGround && weaponCategory(m.weaponName) == "AA Gun") key += kAgSuffix;
    DebriefWeaponRecord& w = weaponRecord(key);
    // Hits never exceed shots: with 10 fired and 8 hits, 5 more give 10. A record with no shots
    // logged so far stays at 0 hits.
    w.hits = std::min(w.fired, w.hits + m.hitCount);
}

void MissionDebrief::bookControlChange(const PlayerControlMessage& m) {
    DebriefObjectRecord& r = objectRecord(m.party(0));
    const double t = m.time();
    // The flag marks the end of control, its absence the start. Taking another aircraft closes the
    // stretch before it: taken at 60 and changed at 200, the first gets 140 seconds. An end
    // without an open stretch is booked to the message's own object, counted from _controlStart as
    // it stands.
    if (m.flag) {
        (_controlRecord ? *_controlRecord : r).totalPlayerControlTime += t - _controlStart;
        _controlRecord = nullptr;
    } else {
        if (_controlRecord) _controlRecord->totalPlayerControlTime += t - _controlStart;
        _controlRecord = &r;
        _controlStart = t;
    }
}

// An event is registered once by name; a repeat returns false and changes nothing. The index is
// the key, so a taken one is raised by 0.01 until it is free and both events stay.
bool MissionDebrief::registerDebriefEvent(const std::string& name) {
    for (const auto& [index, e] : _debriefEvents)
        if (e.name == name) return false;
    float index = 0.0f;
    bool good = true;
    DebriefRecords::lookupFloat("DebriefEvent", "Name", name, "Index", index);
    DebriefRecords::lookupBool("DebriefEvent", "Name", name, "IsGoodEvent", good);
    while (_debriefEvents.count(index)) index += 0.01f;
    _debriefEvents[index] = DebriefEventRecord{name, DebriefRecords::getEventText(name), !good};
    return true;
}

// Does not look at the name, unlike registerDebriefEvent, because the quick mission adds several
// events under the same one.
void MissionDebrief::addDebriefEvent(float index, const std::string& name, const std::string& text, bool bad) {
    while (_debriefEvents.count(index)) index += 0.01f;
    _debriefEvents[index] = DebriefEventRecord{name, text, bad};
}

void MissionDebrief::bookSurvivors() {
    const int32_t n = DebriefRecords::recordCount("Entity");
    for (int32_t i = 0; i < n; ++i) {
        std::string survived, name;
        if (!DebriefRecords::getStringAt("Entity", i, "Survived", survived) || survived == "[None]") continue;
        DebriefRecords::getStringAt("Entity", i, "Name", name);
        // Needs the entities still registered, so the replay has to run before they are removed.
        // One that cannot be found or has no status gets no survival event.
        const CEntity* e = EntityRegistry::findByName(name.c_str());
        if (!e || !e->status()) continue;
        const int life = e->status()->lifeStatus();
        if (life != MStatus::DESTROYED && life != MStatus::KILLED) registerDebriefEvent(survived);
    }
}

std::string MissionDebrief::playerNameAt(const MessageEntity& entity, int index) const {
    if (!theMultiplayerGameManager) return {};
    const int player = theMultiplayerGameManager->getPlayerOfEntity(entity.id.packed());
    MissionMessageLog* l = log();
    // Looks forward from the event for the first departure of that player number and takes the
    // name from it, so a number given to someone else later does not change who did it. If nobody
    // left, the current name is used.
    for (int j = index; l && j < l->size(); ++j)
        if (auto* left = dynamic_cast<const PlayerLeftMessage*>(l->at(j)); left && left->player == player) return left->playerName;
    return theMultiplayerGameManager->getPlayerName(player);
}

void MissionDebrief::bookAllOutWar() {
    MultiplayerGameManager* mp = theMultiplayerGameManager;
    // playerScore is called only to create the entry, so that players without a kill or death are
    // listed as well.
    if (mp && mp->isInSession())
        for (int slot = 1; slot <= 16; ++slot)
            if (mp->getPlayerSide(slot) != 0 || slot == mp->localPlayer()) playerScore(mp->getPlayerName(slot));
    MissionMessageLog* l = log();
    for (int j = 0; l && j < l->size(); ++j) {
        MissionMessage* m = l->at(j);
        if (!m) continue;
        switch (m->getType()) {
        case 1:
            newEventLine().setWarStart(*m);
            break;
        case 2:
            newEventLine().setWarEnd(*m);
            break;
        case 6: {
            auto& s = *static_cast<SplashMessage*>(m);
            const std::string shooter = playerNameAt(s.shooter(), j), victim = playerNameAt(s.victim(), j);
            playerScore(shooter).kills += 1;
            playerScore(victim).deaths += 1;
            newEventLine().setNetKill(s, shooter, victim);
            break;
        }
        case 7: {
            auto& e = *static_cast<EjectMessage*>(m);
            const std::string player = playerNameAt(e.party(0), j);
            playerScore(player).deaths += 1;
            newEventLine().setNetEjection(e, player);
            break;
        }
        case 8: {
            auto& w = *static_cast<WingmanDownMessage*>(m);
            // The ejection message already added this death to the player's tally.
            if (w.ejected) break;
            const std::string player = playerNameAt(w.party(0), j);
            playerScore(player).deaths += 1;
            newEventLine().setNetCrash(w, player);
            break;
        }
        default:
            break;
        }
    }
}

// Sets the quick mission's result text and adds its events. In multiplayer _endHandled is tested
// first and gives the tie text even when a pass or failure is set.
void MissionDebrief::bookQuickMission() {
    float index = 0.0f;
    if (_multiplayer) {
        if (_endHandled)
            _resultText = debriefString("TieNoSideWinsStr");
        else if (_passed)
            _resultText = debriefString("BlueSideWinsStr");
        else if (_failed)
            _resultText = debriefString("RedSideWinsStr");
        const bool red = _sideName == "Red";
        // Losing the own side is a bad event, losing the other a good one. The index grows with
        // each event added, so the targets below start at 0, 1 or 2.
        if (!isOwnSideAlive()) {
            addDebriefEvent(index, "", debriefString(red ? "AllRedAircraftWereShotDownStr" : "AllBlueAircraftWereShotDownStr") + ".", true);
            index = 1.0f;
        }
        if (!isOtherSideAlive()) {
            addDebriefEvent(index, "", debriefString(red ? "AllBlueAircraftWereShotDownStr" : "AllRedAircraftWereShotDownStr") + ".", false);
            index += 1.0f;
        }
    } else {
        _resultText = debriefString(_passed ? "MissionPassedStr" : "MissionFailedStr");
    }
    if (_sideName != "Blue" || isRevivalEnabled()) return;
    const int32_t n = DebriefRecords::recordCount("Entity");
    for (int32_t i = 0; i < n; ++i) {
        std::string name;
        DebriefRecords::getStringAt("Entity", i, "Name", name);
        const CEntity* e = EntityRegistry::findByName(name.c_str());
        // Only entities that had to be destroyed are reported; those no longer registered are
        // passed over.
        if (!e || !e->status() || !e->descriptor() || e->status()->passFailTerms() != kMustDestroy) continue;
        const std::string display = e->descriptor()->getText1();
        // A target missing from _targets is reported as destroyed, so the set has to hold the
        // names of those still standing. Adding 100 keeps the two kinds apart: at index 2 a
        // destroyed target gets 102 and a standing one 2.
        if (!_targets.count(name))
            addDebriefEvent(index + 100.0f, "QME destroyed", display + " " + debriefString("TargetWasDestroyedSuccessfullyStr") + ".", false);
        else
            addDebriefEvent(index, "QME not destroyed", display + " " + debriefString("TargetWasNotDestroyedStr") + ".", true);
        index += 1.0f;
    }
}
