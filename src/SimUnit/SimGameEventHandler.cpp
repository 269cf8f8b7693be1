#include "SimUnit/SimGameEventHandler.h"

#include "CEntity/CollisionManager.h"
#include "CommTnet/NetSessionThread.h"
#include "MCockpit/MCockpit.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/MasterSimulationClock.h"
#include "SimUnit/PhraseActivityEvent.h"
#include "SimUnit/ScaledSimulationClock.h"
#include "SimUnit/SimGameEventNode.h"
#include "SimUnit/SimListenerRegistry.h"
#include "kernel/SimObjectIndex.h"
#include "SimUnit/SlaveSimulationClock.h"
#include "SoundUnit/SpeechManager.h"
#include "Weapons/MWeapon.h"
#include "Weapons/MWeaponHandler.h"
#include "app/CDirectInput.h"
#include "SimUnit/RealTimeClock.h"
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
#include "radio/PhraseKeywordRegistry.h"
#include "radio/TowersManager.h"

SimGameEventHandler* theSimGameEventHandler = nullptr;

namespace {
constexpr int kHostPlayer = MultiplayerGameManager::kHostPlayer;
constexpr int kSpeechGroupRadio = 3;
constexpr double kPhraseActivityDelay = 10.0;

template <class T> void destroyGlobal(T*& global) {
    delete global;
    global = nullptr;
}
}  // namespace

SimGameEventHandler::SimGameEventHandler() {
    _pending.reserve(256);
    createClock();
    _viewWindows = new ExtraViewWindows;
}

SimGameEventHandler::~SimGameEventHandler() {
    stop();
    if (theFlightController) theFlightController->deactivate();
    destroyGlobal(theFlightController);
    destroyGlobal(theTowersManager);
    destroyGlobal(theMissionLoader);
    destroyGlobal(theSimObjectIndex);
    {
        SimClockLockGuard lock;
        destroyGlobal(theSimulationClock);
    }
    destroyGlobal(theCollisionManager);
    destroyGlobal(theSimEffectManager);
    delete _recorder;
    _recorder = nullptr;
    delete _viewWindows;
    _viewWindows = nullptr;
    destroyAllPending();
}

void SimGameEventHandler::startSimulation() {
    theMissionLoader = new MissionLoader;
    theSimObjectIndex = new SimObjectIndex;
    theTowersManager = new TowersManager;
    theFlightController = new FlightController;
    theCollisionManager = new CollisionManager;
    theSimEffectManager = new SimEffectManager;
    _recorder = new MissionRecorder;
    _inputEnabled = 1;
}

void SimGameEventHandler::createClock() {
    SimulationClock* clock;
    if (isMultiplayerSession()) {
        if (theNetSessionThread) theNetSessionThread->setTimeCallbacks(&setSimTimeFromMs, &getSimTimeMs);
        if (theMultiplayerGameManager->isHost())
            clock = new MasterSimulationClock(theRealTimeClock);
        else
            clock = new SlaveSimulationClock(theRealTimeClock);
    } else if (playingBack()) {
        clock = new PlaybackClock(theRealTimeClock);
    } else {
        clock = new ScaledSimulationClock(theRealTimeClock);
    }
    // The network thread reaches the clock under this lock.
    SimClockLockGuard lock;
    SimulationClock* old = theSimulationClock;
    theSimulationClock = clock;
    delete old;
}

void SimGameEventHandler::setClockOffset(double seconds) {
    if (theSimulationClock) theSimulationClock->setTimeOffset(seconds);
}

void SimGameEventHandler::setSimTimeFromMs(uint32_t milliseconds, int sender) {
    if (sender != kHostPlayer) return;
    SimClockLockGuard lock;
    if (theSimulationClock) theSimulationClock->setElapsed(milliseconds / 1000.0);
}

int64_t SimGameEventHandler::getSimTimeMs() {
    SimClockLockGuard lock;
    if (!theSimulationClock) return 0;
    return static_cast<int64_t>(theSimulationClock->getTime() * 1000.0);
}

// --- listeners ------------------------------------------------------------------------------

int SimGameEventHandler::addListener(const SimRegistration& registration) {
    return SimListenerRegistry::instance().addListener(registration);
}

int SimGameEventHandler::removeListener(int id) { return SimListenerRegistry::instance().removeListener(id); }

void SimGameEventHandler::notifyListeners(const GameEventRecord& record) { SimListenerRegistry::instance().dispatch(record); }

void SimGameEventHandler::clearListeners() { SimListenerRegistry::instance().clearAll(); }

// --- game events ----------------------------------------------------------------------------

int SimGameEventHandler::postGameEvent(int id, const GameEventPayload* payload) {
    if (id < kFirstGameEventId || id > kLastGameEventId) return -1;
    bool passes;
    if (_runState == Running)
        passes = id != GameEvent::MissionStart;
    else if (_runState == Stopped)
        passes = id == GameEvent::ReloadMission || id == GameEvent::MissionStart || id == GameEvent::ResumeSimulation;
    else
        passes = id == GameEvent::MissionEnd || id == GameEvent::TogglePause || id == GameEvent::ResumeSimulation;
    if (!passes) return -1;
    switch (id) {
    case GameEvent::ReloadMission: case GameEvent::MissionStart: case GameEvent::MissionEnd:
    case GameEvent::PauseSimulation: case GameEvent::ResumeSimulation: case GameEvent::TogglePause:
        handleGameEvent(id, payload);
        return 0;
    default:
        break;
    }
    GameEventPayload words = payload ? *payload : GameEventPayload{};
    return static_cast<int>(scheduleNow(new SimGameEventNode(id, words.word0, words.word1)));
}

int SimGameEventHandler::handleGameEvent(int id, const GameEventPayload* payload) {
    const GameEventPayload words = payload ? *payload : GameEventPayload{};
    switch (id) {
    case GameEvent::ReloadMission: reloadMission(words); break;
    case GameEvent::MissionStart: onMissionStart(words); break;
    case GameEvent::MissionEnd: onMissionEnd(words); break;
    case GameEvent::PauseSimulation: pauseMission(words); break;
    case GameEvent::ResumeSimulation: resumeMission(); break;
    case GameEvent::TimeCompress:
    case GameEvent::TimeAccelerationStep:
        if (_inputEnabled) timeAccelerationStep();
        break;
    case GameEvent::CancelTimeCompression: timeAccelerationOff(); break;
    case GameEvent::TogglePause: togglePause(); break;
    default: dispatchTableEvent(id, words); break;
    }
    return 0;
}

void SimGameEventHandler::forwardToCockpit(int id, const GameEventPayload& payload) {
    if (playerCockpit) playerCockpit->handleCommand(id, &payload, 0);
}

void SimGameEventHandler::pauseMission(const GameEventPayload& payload) {
    if (payload.word0 == 0 && theSpeechManager) theSpeechManager->pauseAll();
    if (theDirectInput) theDirectInput->StopAllEffects();
    pause();
}

void SimGameEventHandler::resumeMission() {
    run();
    if (theDirectInput) theDirectInput->flushInput(1);
    sendPlayerControls();
    if (theSpeechManager) theSpeechManager->resumeAll();
    if (isMultiplayerSession() && theSimulationClock && theSimulationClock->isMaster())
        static_cast<MasterSimulationClock*>(theSimulationClock)->sendTime(MultiplayerGameManager::kEveryPlayer);
}

void SimGameEventHandler::timeAccelerationStep() {
    if (!theSimulationClock) return;
    int scale = theSimulationClock->getScaleInt();
    if (scale >= 4) {
        theSimulationClock->resetScale();
        if (theSpeechManager) theSpeechManager->unmuteGroup(kSpeechGroupRadio);
    } else {
        theSimulationClock->increaseScale(scale);
        if (theSpeechManager) theSpeechManager->muteGroup(kSpeechGroupRadio);
    }
}

void SimGameEventHandler::timeAccelerationOff() {
    if (theSimulationClock) theSimulationClock->resetScale();
    if (theSpeechManager) theSpeechManager->unmuteGroup(kSpeechGroupRadio);
}

void SimGameEventHandler::togglePause() {
    if (isMultiplayerSession() || playingBack()) return;
    GameEventPayload none;
    if (_runState == Running)
        handleGameEvent(GameEvent::PauseSimulation, &none);
    else if (_runState == Paused)
        handleGameEvent(GameEvent::ResumeSimulation, &none);
}

void SimGameEventHandler::reloadMission(const GameEventPayload& payload) {
    if (!theMissionLoader) return;
    int missionId = static_cast<int>(payload.word0);
    int progress = 0;
    while (progress < 100) progress = theMissionLoader->loadMission(missionId, "Blue");
    createClock();
    // The mission's own time of day, as the first load of the mission sets it.
    setClockOffset(theMissionLoader->missionTimeOfDay());
}

void SimGameEventHandler::onMissionStart(const GameEventPayload& payload) {
    bool startPaused = payload.word1 != 0;
    if (theSpeechManager) theSpeechManager->startMission();
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->startEntitySounds();
    if (startPaused && theSpeechManager) theSpeechManager->pauseAll();
    if (theMissionLoader) theMissionLoader->onMissionStart();
    // Each mission's first gun burst starts the radio's 30 s and draws a new miss mode.
    MWeapon::resetGunCallTime();
    MWeaponHandler::resetMissRule();
    run();
    if (theNetMessageRouter) theNetMessageRouter->replayDeferred();
    if (startPaused) pause();
    if (theCameraManager) {
        theCameraManager->reset();
        theCameraManager->setRunning(true);
        // The pilot starts in his cockpit.
        if (playerEntity) theCameraManager->switchCamera(6, playerEntity, getSimTime(), 0, 0, true);
    }
    if (playerCockpit) playerCockpit->handleCommand(GameEvent::MissionStart, &payload, 0);
    if (theSimEffectManager) theSimEffectManager->start();
    if (theTowersManager) theTowersManager->start();
    if (theFlightController) theFlightController->activate();
    if (theDirectInput) theDirectInput->createMissionEffects();
    if (_recorder) _recorder->onMissionStart();
    if (!playingBack()) scheduleEvent(new PhraseActivityEvent, getSimTime() + kPhraseActivityDelay, 0.0);
}

void SimGameEventHandler::onMissionEnd(const GameEventPayload& payload) {
    releasePlayerControl();
    if (theMissionLoader && theMissionLoader->messageLog()) theMissionLoader->messageLog()->post(new MissionEndMessage);
    if (theSpeechManager) theSpeechManager->endMission();
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->stopEntitySounds();
    // The player's control was released just before: the stop goes through as relayed.
    if (playerCockpit) playerCockpit->handleCommand(GameEvent::MissionEnd, &payload, 1);
    if (theMissionLoader) theMissionLoader->unloadMission();
    if (_recorder) _recorder->stop();
    stop();
    if (theSimObjectIndex) theSimObjectIndex->clear();
    if (theCollisionManager) theCollisionManager->clear();
    if (theSimEffectManager) theSimEffectManager->clear();
    if (theDirectInput) theDirectInput->StopAllEffects();
    clearListeners();
}

int SimGameEventHandler::handleSimMessage(BitPackBuffer& buffer, int sender) {
    const int id = NetMessage::peekMessageId(buffer);
    if (id == ScriptEntryMessage::kKind) {
        // Script entries are the host's to run (the message checks its sender).
        ScriptEntryMessage m;
        if (m.read(buffer)) {
            m.setSender(sender);
            m.apply();
        }
        return 1;
    }
    const MessageInfo* info = MessageInfoTable::row(id);
    if (!info || info->routing != RouteEntity) return 1;
    NetMessageRegistry& registry = NetMessageRegistry::instance();
    if (registry.prototype(id)) {
        if (NetMessage* m = registry.decodeCopy(buffer)) {
            m->setSender(sender);
            m->apply();
        }
        return 1;
    }
    // The direct entity messages go to the network control of the entity they name.
    NetEntityEventMessage head;
    if (!head.read(buffer)) return 1;
    CEntity* e = head.findEntity();
    if (e && e->netControl()) e->netControl()->handleMessage(buffer, id, sender);
    return 1;
}
