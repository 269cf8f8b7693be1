// The game's side of the handler's run: the managers it creates and ends, the mission's start and
// end, pause and resume, the clock's kind and the simulation's network messages.
#include "app/GameReactions.h"

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CommTnet/NetSessionThread.h"
#include "MCockpit/MCockpit.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/MasterSimulationClock.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SlaveSimulationClock.h"
#include "kernel/SimObjectIndex.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/MWeapon.h"
#include "Weapons/MWeaponHandler.h"
#include "app/CDirectInput.h"
#include "camera/CameraManager.h"
#include "camera/ExtraViewWindows.h"
#include "debrief/MissionEndMessage.h"
#include "debrief/MissionMessageLog.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/PlaybackClock.h"
#include "MBrain/EntityNetControl.h"
#include "multiplayer/MessageInfoTable.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/ScenarioEventMessage.h"
#include "radio/FlightController.h"
#include "radio/PhraseActivityEvent.h"
#include "radio/PhraseKeywordRegistry.h"
#include "radio/TowersManager.h"

namespace {
constexpr int kSpeechGroupRadio = 3;
constexpr double kPhraseActivityDelay = 10.0;

// Clears the pointer after the delete so that the null tests throughout these methods keep
// working. Deleting null does nothing, so a manager that was never created is fine here.
template <class T> void destroyGlobal(T*& global) {
    delete global;
    global = nullptr;
}
}  // namespace

MissionRecording* GameReactions::missionRecording() const { return _recorder; }

// Must come before reloadMission, missionStart and missionEnd, which use _handler without a test.
// The handler is only borrowed; the view windows are owned and go in shutdown.
void GameReactions::attach(SimGameEventHandler& handler) {
    _handler = &handler;
    _viewWindows = new ExtraViewWindows;
}

// Pairs with shutdown, which deletes what is created here. The pointers are overwritten without a
// look at their old values, so a second start needs a shutdown in between.
void GameReactions::startSimulation() {
    theMissionLoader = new MissionLoader;
    theSimObjectIndex = new SimObjectIndex;
    theTowersManager = new TowersManager;
    theFlightController = new FlightController;
    theCollisionManager = new CollisionManager;
    theSimEffectManager = new SimEffectManager;
    _recorder = new MissionRecorder;
}

void GameReactions::shutdown() {
    // The controller is deactivated while the other managers still exist, and only then are they
    // deleted one by one.
    if (theFlightController) theFlightController->deactivate();
    destroyGlobal(theFlightController);
    destroyGlobal(theTowersManager);
    destroyGlobal(theMissionLoader);
    destroyGlobal(theSimObjectIndex);
    {
        // Delete and reset happen under one lock, so another holder of the lock finds either a
        // live clock or null. The block releases it before the remaining managers go.
        SimClockLockGuard lock;
        destroyGlobal(theSimulationClock);
    }
    destroyGlobal(theCollisionManager);
    destroyGlobal(theSimEffectManager);
    delete _recorder;
    _recorder = nullptr;
    delete _viewWindows;
    _viewWindows = nullptr;
}

// Picks the clock by session kind, with multiplayer tested before playback. Null means a plain
// single-player game and leaves the choice to the caller; otherwise he receives a newly allocated
// clock.
SimulationClock* GameReactions::createClock(RealTimeClock* source) {
    if (isMultiplayerSession()) {
        if (theNetSessionThread)
            theNetSessionThread->setTimeCallbacks(&SimGameEventHandler::setSimTimeFromMs, &SimGameEventHandler::getSimTimeMs);
        if (theMultiplayerGameManager->isHost()) return new MasterSimulationClock(source);
        return new SlaveSimulationClock(source);
    }
    if (playingBack()) return new PlaybackClock(source);
    return nullptr;
}

bool GameReactions::playingBack() const { return _recorder && _recorder->isPlayingBack(); }

// Pausing is refused where time is not the local player's alone to stop: in a shared session and
// while a recording drives the clock.
bool GameReactions::pauseAllowed() const { return !isMultiplayerSession() && !playingBack(); }

void GameReactions::forwardToCockpit(int id, const GameEventPayload& payload) {
    if (playerCockpit) playerCockpit->handleCommand(id, &payload, 0);
}

void GameReactions::pausing(const GameEventPayload& payload) {
    // A non-zero word0 pauses the game but lets speech go on; the input effects stop in either
    // case.
    if (payload.word0 == 0 && theSpeechManager) theSpeechManager->pauseAll();
    if (theDirectInput) theDirectInput->StopAllEffects();
}

void GameReactions::resumed() {
    // Input is flushed before the player's controls are sent out again.
    if (theDirectInput) theDirectInput->flushInput(1);
    sendPlayerControls();
    if (theSpeechManager) theSpeechManager->resumeAll();
    // The isMaster test is what permits the static_cast below, which checks nothing itself. Only
    // the master clock announces its time after a resume.
    if (isMultiplayerSession() && theSimulationClock && theSimulationClock->isMaster())
        static_cast<MasterSimulationClock*>(theSimulationClock)->sendTime(MultiplayerGameManager::kEveryPlayer);
}

void GameReactions::timeCompressed(bool on) {
    if (!theSpeechManager) return;
    if (on)
        theSpeechManager->muteGroup(kSpeechGroupRadio);
    else
        theSpeechManager->unmuteGroup(kSpeechGroupRadio);
}

// Blocks until the loader reports 100, so no frame runs during the load. The load has to finish
// before the mission's time of day is asked for, and the clock is created anew before that offset
// is set.
void GameReactions::reloadMission(const GameEventPayload& payload) {
    if (!theMissionLoader) return;
    int missionId = static_cast<int>(payload.word0);
    int progress = 0;
    while (progress < 100) progress = theMissionLoader->loadMission(missionId, "Blue");
    _handler->createClock();
    // The mission's own time of day, as the first load of the mission sets it.
    _handler->setClockOffset(theMissionLoader->missionTimeOfDay());
}

// word1 asks for a paused start. The simulation is still set running first and paused afterwards,
// so the deferred network messages are replayed in between.
void GameReactions::missionStart(const GameEventPayload& payload) {
    SimGameEventHandler& h = *_handler;
    bool startPaused = payload.word1 != 0;
    if (theSpeechManager) theSpeechManager->startMission();
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->startEntitySounds();
    // Speech is silenced here already, because the handler's own pause comes only after run().
    if (startPaused && theSpeechManager) theSpeechManager->pauseAll();
    if (theMissionLoader) theMissionLoader->onMissionStart();
    // Each mission's first gun burst starts the radio's 30 s and draws a new miss mode.
    MWeapon::resetGunCallTime();
    MWeaponHandler::resetMissRule();
    h.run();
    if (theNetMessageRouter) theNetMessageRouter->replayDeferred();
    if (startPaused) h.pause();
    if (theCameraManager) {
        theCameraManager->reset();
        theCameraManager->setRunning(true);
        // The pilot starts in his cockpit.
        if (playerEntity) theCameraManager->switchCamera(6, playerEntity, h.getSimTime(), 0, 0, true);
    }
    if (playerCockpit) playerCockpit->handleCommand(GameEvent::MissionStart, &payload, 0);
    if (theSimEffectManager) theSimEffectManager->start();
    if (theTowersManager) theTowersManager->start();
    if (theFlightController) theFlightController->activate();
    if (theDirectInput) theDirectInput->createMissionEffects();
    if (_recorder) _recorder->onMissionStart();
    // Asked after the recorder's onMissionStart, so a playback begun there counts. A playback gets
    // no such event from here; otherwise it falls due 10.0 after the present simulation time.
    if (!playingBack()) h.scheduleEvent(new PhraseActivityEvent, h.getSimTime() + kPhraseActivityDelay, 0.0);
}

// Takes the mission down but keeps the managers: they are cleared for the next mission, and
// shutdown deletes them. Control is released first and the listeners are dropped last, after
// everything that might still report to them.
void GameReactions::missionEnd(const GameEventPayload& payload) {
    SimGameEventHandler& h = *_handler;
    releasePlayerControl();
    // Posted before unloadMission, while the loader still has the mission's message log.
    if (theMissionLoader && theMissionLoader->messageLog()) theMissionLoader->messageLog()->post(new MissionEndMessage);
    if (theSpeechManager) theSpeechManager->endMission();
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->stopEntitySounds();
    // The player's control was released just before: the stop goes through as relayed.
    if (playerCockpit) playerCockpit->handleCommand(GameEvent::MissionEnd, &payload, 1);
    if (theMissionLoader) theMissionLoader->unloadMission();
    if (_recorder) _recorder->stop();
    h.stop();
    if (theSimObjectIndex) theSimObjectIndex->clear();
    if (theCollisionManager) theCollisionManager->clear();
    if (theSimEffectManager) theSimEffectManager->clear();
    if (theDirectInput) theDirectInput->StopAllEffects();
    h.clearListeners();
}

// Routes one message by its id: script entries first, then kinds with a registered prototype, then
// messages for a single entity. It answers 1 on every path, also for a message that is unknown,
// unreadable or addressed to an entity that is gone; those are dropped.
int GameReactions::handleSimMessage(BitPackBuffer& buffer, int sender) {
    const int id = NetMessage::peekMessageId(buffer);
    if (id == ScriptEntryMessage::kKind) {
        // Script entries are the host's to run (the message checks its sender).
        ScriptEntryMessage m;
        if (m.read(buffer)) {
            // The sender has to be set before apply, which judges the message by it.
            m.setSender(sender);
            m.apply();
        }
        return 1;
    }
    const MessageInfo* info = MessageInfoTable::row(id);
    if (!info || info->routing != RouteEntity) return 1;
    NetMessageRegistry& registry = NetMessageRegistry::instance();
    // A registered kind that fails to decode stops here and is not tried as a direct entity
    // message.
    if (registry.prototype(id)) {
        if (NetMessage* m = registry.decodeCopy(buffer)) {
            m->setSender(sender);
            m->apply();
        }
        return 1;
    }
    // The direct entity messages go to the network control of the entity they name.
    NetEntityEventMessage head;
    // The head serves only to find the entity; its network control then gets the same buffer with
    // the id peeked above.
    if (!head.read(buffer)) return 1;
    CEntity* e = head.findEntity();
    if (e && e->netControl()) e->netControl()->handleMessage(buffer, id, sender);
    return 1;
}

// Each manager is tested on its own, so the call is harmless before startSimulation and after
// shutdown.
void GameReactions::updateFrameManagers(double time) {
    if (theCollisionManager) theCollisionManager->update(time);
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->updateListener(time);
    if (theSimEffectManager) theSimEffectManager->update(time);
}

void GameReactions::updateCameras(double time) {
    if (theCameraManager) theCameraManager->update(time, 0);
}

void GameReactions::continueLoading() {
    if (theMissionLoader) theMissionLoader->scenarioManager().continueLoading();
}

// Does nothing unless the recorder's mission track is playing and a clock exists, since the
// clock's time is what tells the recorder how far to go.
void GameReactions::drainPlayback() {
    if (!_recorder || !_recorder->missionTrack().isPlaying() || !theSimulationClock) return;
    _recorder->drainPlayback(theSimulationClock->getTime());
}
