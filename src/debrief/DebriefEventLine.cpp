/*
 * Turns one mission message into a line of the event log: each message setter stores the shifted
 * time, builds the text from keyed debrief strings and chooses the tone. Sides are judged in two
 * ways. In a session where the local player has chosen a side they are compared with his;
 * otherwise side 1 is friendly and sides 2 and 3 are hostile. The net setters name players instead
 * of objects, and their tone depends only on whether the local player was the one lost.
 */
#include "debrief/DebriefEventLine.h"

#include "CEntity/EntityRegistry.h"
#include "SimUnit/SimulationClock.h"
#include "debrief/DebriefRecords.h"
#include "debrief/DebriefingStrings.h"
#include "debrief/EjectMessage.h"
#include "debrief/StatusMessages.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {

const std::string& S(const char* key) { return debriefString(key); }

// A session in which the local player has chosen a side.
bool sessionWithSide() {
    return theMultiplayerGameManager && theMultiplayerGameManager->isInSession() && theMultiplayerGameManager->sideChosen();
}

int localSide() {
    return theMultiplayerGameManager ? theMultiplayerGameManager->getPlayerSide(theMultiplayerGameManager->localPlayer()) : 0;
}

// Hostile to the local player, with no other entity to compare with.
bool isEnemy(const MessageEntity& e) {
    // With local side 2, side 1 is hostile while sides 2 and 3 are not: in a session an entity
    // outside sides 1 and 2 is nobody's enemy.
    if (sessionWithSide()) return (e.side == 1 || e.side == 2) && e.side != localSide();
    return e.side == 2 || e.side == 3;
}

// Not the opposite of isEnemy: outside such a session an entity of side 0 is neither friendly nor
// hostile. In a session a local side of 0 makes every shooter friendly.
bool isFriendlyShooter(const MessageEntity& e) {
    if (sessionWithSide()) {
        const int local = localSide();
        return local == 0 || ((local == 1 || local == 2) && e.side == local);
    }
    return e.side == 1;
}

// The local player's entity as the message knew it: whether e is it.
bool isLocalPlayers(const MessageEntity& e) { return e.isPlayer(); }

const char* const kSuffix = " AG Mode";

}  // namespace

bool DebriefEventLine::isAirObject(const MessageEntity& e) { return !e.ground; }

std::string DebriefEventLine::entityName(const MessageEntity& e) {
    // The second text stands in when the first is empty or one of the two "none" placeholders.
    if (e.text1.empty() || e.text1 == "[None]" || e.text1 == "[none]") return e.text2;
    return e.text1;
}

std::string DebriefEventLine::playerNameOf(const MessageEntity& e) {
    if (!theMultiplayerGameManager || !e.present) return {};
    const int player = theMultiplayerGameManager->getPlayerOfEntity(e.id.packed());
    // Player numbers start at 1; a lower one means that no player has the entity, and the name
    // stays empty.
    return player < 1 ? std::string() : theMultiplayerGameManager->getPlayerName(player);
}

std::string DebriefEventLine::weaponName(const std::string& weaponText) {
    // The text before the suffix: cutting one character more would turn "MK82 AG Mode" into "MK8".
    std::string base = weaponText;
    if (const size_t p = weaponText.find(kSuffix); p != std::string::npos) base = weaponText.substr(0, p);
    std::string display;
    // The lookup succeeds only for exactly one matching record. With no match, several matches or
    // a placeholder name, the cut text itself is shown.
    if (DebriefRecords::lookupString("WeaponExt", "Name", base, "WeaponDispName", display) && !display.empty() &&
        display != "[None]")
        return display;
    return base;
}

void DebriefEventLine::setTime(const MissionMessage& m) {
    const double offset = theSimulationClock ? theSimulationClock->getTimeOffset() : 0.0;
    // The fraction is dropped after the offset is added: 90.6 with an offset of 30.5 gives 121.1,
    // stored as 121.
    _time = static_cast<int32_t>(m.time() + offset);
}

void DebriefEventLine::setMissionStart(const MissionMessage& m) {
    setTime(m);
    _tone = kGood;
    _text = S("MissionStartStr");
}

void DebriefEventLine::setMissionEnd(const MissionMessage& m) {
    setTime(m);
    _tone = kGood;
    _text = S("MissionEndStr");
}

void DebriefEventLine::setMissionPassed(const MissionMessage& m) {
    setTime(m);
    if (sessionWithSide()) {
        _text = S("BlueSideWinsStr");
        // With sides chosen, a passed mission is a win for blue, so it is bad news only for a
        // local player on side 2. setMissionFailed mirrors this.
        _tone = localSide() == 2 ? kBad : kGood;
    } else {
        _text = S("MissionPassedStr");
        _tone = kGood;
    }
}

void DebriefEventLine::setMissionFailed(const MissionMessage& m) {
    setTime(m);
    if (sessionWithSide()) {
        _text = S("RedSideWinsStr");
        _tone = localSide() == 2 ? kGood : kBad;
    } else {
        _text = S("MissionFailedStr");
        _tone = kBad;
    }
}

void DebriefEventLine::setMissionTie(const MissionMessage& m) {
    setTime(m);
    _tone = kBad;
    _text = S("TieNoSideWinsStr");
}

// The shooter and the victim's hostility choose the wording, but the tone follows the victim
// alone: a lost enemy is good and any other loss is bad, whoever fired. A friendly shooter is
// named first, as is a hostile one hitting an enemy; in the remaining case the sentence is turned
// round and begins with the victim.
void DebriefEventLine::setKill(const SplashMessage& m) {
    setTime(m);
    _tone = kGood;
    const MessageEntity& shooter = m.shooter();
    const MessageEntity& victim = m.victim();
    const std::string s = entityName(shooter), v = entityName(victim);
    const bool air = isAirObject(victim);
    const bool enemyVictim = isEnemy(victim);
    if (isFriendlyShooter(shooter)) {
        if (enemyVictim) {
            _text = s + " " + S(air ? "ShotDownEnemyStr" : "DestroyedEnemyStr") + " " + v;
        } else {
            _text = s + " " + S(air ? "ShotDownStr" : "DestroyedFriendlyStr") + " " + v;
            _tone = kBad;
        }
    } else if (enemyVictim) {
        _text = S("EnemyStr") + " " + s + " " + S(air ? "ShotDownEnemyStr" : "DestroyedEnemyStr") + " " + v;
    } else {
        _text = air ? v + " " + S("WasShotDownByStr") + " " + s : S("FriendlyStr") + " " + v + " " + S("WasDestroyedByStr") + " " + s;
        _tone = kBad;
    }
    // The weapon is named only for a shooter in the air. The full stop comes last so that it
    // closes both forms.
    if (isAirObject(shooter)) _text += " " + S("UsingStr") + " " + weaponName(m.weaponName);
    _text += ".";
}

void DebriefEventLine::setLoss(const WingmanDownMessage& m) {
    setTime(m);
    const MessageEntity& e = m.party(0);
    _text = entityName(e) + " " + S(isAirObject(e) ? "CrashedStr" : "DestroyedStr") + ".";
    // The object lost is judged here, so an enemy's crash is good news.
    _tone = isEnemy(e) ? kGood : kBad;
}

void DebriefEventLine::setEjection(const EjectMessage& m) {
    setTime(m);
    const MessageEntity& e = m.party(0);
    _text = entityName(e) + " " + S("EjectedStr") + ".";
    CEntity* player = playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId);
    const MessageEntity own = MessageEntity::of(player);
    // While the player's own entity can be found, its side is the one compared with; after it has
    // gone, the general rule of isEnemy decides.
    const bool enemy = own.present ? isOtherIdOrSuspended(e.side, own.side) : isEnemy(e);
    _tone = enemy ? kGood : kBad;
}

// These three look the names up at the moment of the call and pass them to the forms below. A
// player who can no longer be found gives an empty name there.
void DebriefEventLine::setNetKill(const SplashMessage& m) { setNetKill(m, playerNameOf(m.shooter()), playerNameOf(m.victim())); }
void DebriefEventLine::setNetCrash(const WingmanDownMessage& m) { setNetCrash(m, playerNameOf(m.party(0))); }
void DebriefEventLine::setNetEjection(const EjectMessage& m) { setNetEjection(m, playerNameOf(m.party(0))); }

void DebriefEventLine::setNetKill(const SplashMessage& m, const std::string& shooterPlayer, const std::string& victimPlayer) {
    setTime(m);
    _text = shooterPlayer + " " + S("ShotDownStr") + " " + victimPlayer + " " + S("UsingStr") + " " + weaponName(m.weaponName) + ".";
    // Any kill reads as good unless the local player was the victim, even one between two other
    // players.
    _tone = isLocalPlayers(m.victim()) ? kBad : kGood;
}

void DebriefEventLine::setNetCrash(const WingmanDownMessage& m, const std::string& player) {
    setTime(m);
    _text = player + " " + S("CrashedStr") + ".";
    _tone = isLocalPlayers(m.party(0)) ? kBad : kGood;
}

void DebriefEventLine::setNetEjection(const EjectMessage& m, const std::string& player) {
    setTime(m);
    _text = player + " " + S("EjectedStr") + ".";
    _tone = isLocalPlayers(m.party(0)) ? kBad : kGood;
}

void DebriefEventLine::setWarStart(const MissionMessage& m) {
    setTime(m);
    _tone = kGood;
    _text = S("WarStartStr");
}

void DebriefEventLine::setWarEnd(const MissionMessage& m) {
    // There is no neutral tone, so a plain announcement takes kGood, as the mission's start and
    // end do.
    setTime(m);
    _tone = kGood;
    _text = S("WarEndStr");
}
