// The mission's result while it runs: targets, must-survive losses, reaction events, side
// survival and the end; the shell hears of a decision some seconds later.
#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/AutoRevival.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "debrief/DebriefRecords.h"
#include "debrief/DelayedNotificationEvent.h"
#include "debrief/MissionDebrief.h"
#include "debrief/StatusMessages.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "mission/MissionTableReader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"

namespace {

// The two values of passFailTerms() that decide the mission here: losing an entity with the first
// fails it, and entities with the second form the target set.
constexpr int kMustSurvive = 0;
constexpr int kMustDestroy = 1;

// Null unless a multiplayer manager exists and is in session, so the host and client tests below
// are both false in single player.
MultiplayerGameManager* session() {
    return theMultiplayerGameManager && theMultiplayerGameManager->isInSession() ? theMultiplayerGameManager : nullptr;
}
bool sessionClient() { return session() && !session()->isHost(); }
bool sessionHost() { return session() && session()->isHost(); }
// Unlike session(), this does not ask whether a session is running; a non-zero game mode is
// enough.
bool allAgainstAll() { return theMultiplayerGameManager && theMultiplayerGameManager->gameMode(); }
int localSide() {
    return theMultiplayerGameManager ? theMultiplayerGameManager->getPlayerSide(theMultiplayerGameManager->localPlayer()) : 0;
}

CEntity* player() { return playerEntityId.isNull() ? nullptr : EntityRegistry::findById(playerEntityId); }

void sendResult(bool passed) {
    if (theNetMessageRouter)
        theNetMessageRouter->send(new ControlMessage(MissionDebrief::kResultCommand, passed ? 1 : 0, 0, 0,
                                                     MultiplayerGameManager::kEveryPlayer),
                                  0, 0);
}

// Each active, controllable flight's side (of the entity in its first slot) until the test holds.
template <typename Test>
bool anyFlight(Test test) {
    // With no formations there is no living flight, so both side tests below then answer false.
    if (!theFormationsManager) return false;
    for (const auto& [number, f] : theFormationsManager->formations()) {
        if (!f || !f->isActive() || !f->isControllable()) continue;
        // Only the first slot is looked at: a flight with no entity there, or one without a
        // descriptor, does not keep its side alive.
        const CEntity* lead = f->getMember(0);
        if (!lead || !lead->descriptor()) continue;
        if (test(lead->descriptor()->side)) return true;
    }
    return false;
}

}  // namespace

// Targets are keyed by name, so entities that share a name make one entry, and the first recorded
// loss under that name strikes it off.
void MissionDebrief::buildTargetSet() {
    if (!theMissionLoader) return;
    for (const auto& [id, e] : theMissionLoader->missionEntities())
        if (e && e->status() && e->descriptor() && e->descriptor()->name() && e->status()->passFailTerms() == kMustDestroy)
            _targets[e->descriptor()->name()] = 1;
}

void MissionDebrief::readReactionEvents() {
    TablesManager* t = theMissionLoader ? theMissionLoader->tables() : nullptr;
    if (!t) return;
    MissionTableReader rows(t, "ReactionEvent");
    for (int32_t i = 0; i < rows.count(); ++i) {
        const std::string name = rows.text(i, "Name");
        if (rows.flag(i, "MustOccure")) _mustOccur[name] = 1;
        if (rows.flag(i, "MustNotOccure")) _mustNotOccur[name] = 1;
    }
}

// Takes the side from the player's entity if it has a descriptor, then from the side chosen in the
// session, and otherwise assumes side 1. In all-against-all a player with an entity has no own
// side, so the answer is false even while he flies.
bool MissionDebrief::isOwnSideAlive() const {
    if (const CEntity* p = player(); p && p->descriptor()) {
        const int side = p->descriptor()->side;
        return anyFlight([&](int s) { return s == side && !allAgainstAll(); });
    }
    if (session() && session()->sideChosen()) {
        const int local = localSide();
        if (local == 0) return anyFlight([](int) { return true; });
        return anyFlight([&](int s) { return s == local; });
    }
    return anyFlight([](int s) { return s == 1; });
}

// Uses the same three steps as isOwnSideAlive(), but in all-against-all any living flight counts
// as an opponent, the player's own included.
bool MissionDebrief::isOtherSideAlive() const {
    if (const CEntity* p = player(); p && p->descriptor()) {
        const int side = p->descriptor()->side;
        return anyFlight([&](int s) { return s != side || allAgainstAll(); });
    }
    if (session() && session()->sideChosen()) {
        const int local = localSide();
        return anyFlight([&](int s) { return (s == 1 || s == 2) && s != local; });
    }
    return anyFlight([](int s) { return s == 2 || s == 3; });
}

// The tests run in order of weight: a must-survive loss, then the survival of the sides, then the
// targets. With revival enabled a loss decides nothing, so the target set is not touched either.
void MissionDebrief::recordLoss(const MessageEntity& entity) {
    if (isRevivalEnabled()) return;
    if (entity.passFailTerm == kMustSurvive) {
        setMissionFailed(false);
        return;
    }
    if (!allAgainstAll()) {
        const bool own = isOwnSideAlive();
        if (_multiplayer) {
            // The result is kept from side 1's point of view, whichever side the local player is
            // on. For a player on side 2, no living opponent means failed, and no living flight of
            // his own means passed. The failure test comes first, so it wins when both sides are
            // gone.
            const int s = localSide();
            const bool other = isOtherSideAlive();
            if ((!other && s == 2) || (!own && s == 1)) {
                setMissionFailed(false);
                return;
            }
            if ((!other && s == 1) || (!own && s == 2)) {
                setMissionPassed(false);
                return;
            }
        } else if (!own) {
            setMissionFailed(false);
            return;
        }
    }
    // The pass is tested only when a target has just been struck off, so a mission without targets
    // does not pass here on an ordinary loss.
    if (auto it = _targets.find(entity.name); !entity.name.empty() && it != _targets.end()) {
        _targets.erase(it);
        if (_targets.empty() && _mustOccur.empty()) setMissionPassed(false);
    }
}

void MissionDebrief::recordTextEvent(const std::string& name) {
    if (auto it = _mustOccur.find(name); it != _mustOccur.end()) {
        _mustOccur.erase(it);
        if (_targets.empty() && _mustOccur.empty()) {
            setMissionPassed(false);
            // Leaving here keeps an event that is on both lists from failing the mission it has
            // just passed.
            return;
        }
    }
    if (_mustNotOccur.count(name)) setMissionFailed(false);
}

void MissionDebrief::onMissionEnd(const MissionMessage& message) {
    // An end stamped before the first whole second is the clock not yet running.
    if (static_cast<long long>(message.time()) == 0) return;
    // Set before the decided test, so the end is noted even when the result is already known.
    _endReached = true;
    if (_passed || _failed) return;
    _endHandled = true;
    // setMissionFailed() ignores an all-out war and an unforced call on a session client, so these
    // cases end in a tie instead.
    if (session() || isAllOutWar())
        declareTie();
    else
        setMissionFailed(false);
}

// On a session client only a forced call counts; the host decides and sends its result to the
// players. A pass never replaces an earlier result, whereas setMissionFailed() can still turn a
// pass into a failure.
void MissionDebrief::setMissionPassed(bool forced) {
    if (sessionClient() && !forced) return;
    if (isAllOutWar()) return;
    if (_passed || _failed) return;
    if (sessionHost()) sendResult(true);
    // Set before the message is posted, so code that reacts to it already finds the mission
    // decided.
    _passed = true;
    post(new MissionPassedMessage);
    if (!_passNoticeScheduled) {
        _passNoticeScheduled = true;
        schedule(isOwnSideAlive() || sessionClient() ? 1 : 0, kPassNoticeDelay);
    }
}

void MissionDebrief::setMissionFailed(bool forced) {
    if (sessionClient() && !forced) return;
    if (isAllOutWar()) return;
    const bool ownAlive = isOwnSideAlive();
    if (!_failed) {
        if (sessionHost()) sendResult(false);
        _failed = true;
        _passed = false;
        post(new MissionFailedMessage);
        if (ownAlive) schedule(2, kFailNoticeDelay);
    }
    // Outside the test above on purpose of order: if a must-survive loss failed the mission while
    // the side was alive, a later call with the side gone still reaches this and marks the end.
    if (!ownAlive) {
        if (sessionClient())
            schedule(2, kFailNoticeDelay);
        else if (sessionHost())
            schedule(0, kFailNoticeDelay);
        else
            schedule(0, kOverNoticeDelay);
        _endReached = true;
    }
}

// Neither _passed nor _failed is set, so a tie leaves the mission undecided although its end is
// reached.
void MissionDebrief::declareTie() {
    post(new MissionTieMessage);
    schedule(0, kOverNoticeDelay);
    _endReached = true;
}

void MissionDebrief::schedule(int code, double delay) {
    if (!theSimGameEventHandler) return;
    auto* event = new DelayedNotificationEvent(code);
    // An event the handler refuses still belongs to this method and is deleted here.
    if (!theSimGameEventHandler->scheduleEvent(event, theSimGameEventHandler->getSimTime() + delay, 0.0)) delete event;
}
