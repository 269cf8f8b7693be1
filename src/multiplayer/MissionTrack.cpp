/*
 * Writes a mission's messages into the entity track of a recording, and on playback feeds them
 * back while the live services stand aside. During a mission load the collecting listeners gather
 * encoded messages, which openRecord puts behind the reserved header before it listens to live
 * events. openPlaybackFile reads the strings and load records in that same order, so writer and
 * reader must change together. prepareReplay then switches services off and close switches them on
 * again. The camera track is simpler: it opens its own file and records two event types.
 */
#include "multiplayer/MissionTrack.h"

#include "CEntity/CEntity.h"
#include "CEntity/CollisionManager.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEvent.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/EjectionManager.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "MCockpit/MessageLines.h"
#include "camera/CameraManager.h"
#include "debrief/MissionDebrief.h"
#include "gamedb/MissionDllLoader.h"
#include "gamedb/ScenarioManager.h"
#include "kernel/BitPackBuffer.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "SimUnit/NetMessage.h"
#include "multiplayer/NetMessageRegistry.h"
#include "multiplayer/TextMessages.h"
#include "radio/FlightController.h"
#include "radio/MissionSoundsManager.h"
#include "radio/TowersManager.h"

namespace {
constexpr int kResourceEvent = 15;
constexpr int kLeftOutEvent = 20;
// Recorded event types, in the order they are listened to.
constexpr int kRecordedEvents[] = {4, 19, 3, 5, 10, 11, 17, 18, 22, 23, 24, 14, 21, 26, 27, 28, 30};

// Holds a bare pointer to the track, so the track has to remove its listeners before it is
// destroyed; its destructor does so through clearLoadEvents.
class CollectAction : public RegistrationAction {
public:
    CollectAction(MissionTrack* track, int type) : _track(track), _type(type) {}
    void run(const GameEventRecord& event) override { _track->collect(_type, event); }
    RegistrationAction* clone() const override { return new CollectAction(_track, _type); }

private:
    MissionTrack* _track;
    int _type;
};

// Without an event handler the event is dropped.
void post(int id) {
    if (!theSimGameEventHandler) return;
    GameEventPayload none;
    theSimGameEventHandler->postGameEvent(id, &none);
}

// Falls back to 0.0 without an event handler, so records written then carry time 0.
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

MissionTrack::~MissionTrack() { clearLoadEvents(); }

// Counterpart of onBackward: lets the effects stopped there run again.
void MissionTrack::onForward() {
    if (theSimEffectManager) theSimEffectManager->resume();
}

// Going back, nothing may burn, trail or eject on from a later time.
void MissionTrack::onBackward() {
    if (theSimEffectManager) theSimEffectManager->stop();
    if (theCLTgenAPI) theCLTgenAPI->clearEvents();
    if (EjectionManager* ejections = EjectionManager::existing()) ejections->cancelPending();
}

bool MissionTrack::openPlayback(const std::string&) {
    post(GameEvent::ResumeSimulation);
    return true;
}

bool MissionTrack::openRecord(const std::string& name) {
    // A restart of the recording (the player took another aircraft) begins the file again.
    stopListening();
    // A file that cannot be opened leaves the track without listeners, since they are added only
    // after the header is written. That order also keeps live events behind the load records.
    if (!_file.openWrite(name)) return false;
    writeHeader();
    for (int type : kRecordedEvents) listenTo(type);
    return true;
}

void MissionTrack::writeHeader() {
    // Only reserves the 40 bytes; the strings begin right behind them, where openPlaybackFile
    // seeks to.
    _file.writePlaceholder(kHeaderBytes);
    const ScenarioManager* scenario = theMissionLoader ? &theMissionLoader->scenarioManager() : nullptr;
    // Without a loader an empty string is still written, because the reader expects two strings
    // before the first record.
    _file.writeString(scenario ? scenario->selectedMissionName() : std::string());
    _file.writeString(_playerAircraft);
    // The load records share this one time. Resources go before left-out entities because the
    // reader takes them in two runs, and a resource behind a left-out entity would not be read as
    // a load record.
    const double now = simNow();
    // Kept until the next mission load: a restarted recording needs them again.
    for (auto* list : {&_resources, &_leftOut})
        for (const std::vector<uint8_t>& bytes : *list) _file.writeRecord(now, bytes.data(), int(bytes.size()));
}

// Encodes the event at once and keeps a copy of the bytes, as the local buffer is gone on return.
// An event with no message, or one that encodes to zero bytes, is not kept.
void MissionTrack::collect(int eventType, const GameEventRecord& event) {
    NetMessage* message = NetMessageRegistry::instance().encode(event);
    if (!message) return;
    uint8_t bytes[BitPackBuffer::kBytes];
    const int n = encode(*message, bytes);
    if (n == 0) return;
    (eventType == kResourceEvent ? _resources : _leftOut).emplace_back(bytes, bytes + n);
}

// Clears first, so a second mission load neither doubles the listeners nor mixes in the previous
// mission's records.
void MissionTrack::collectLoadEvents() {
    clearLoadEvents();
    if (theSimGameEventHandler) {
        const int types[2] = {kResourceEvent, kLeftOutEvent};
        for (int i = 0; i < 2; ++i) {
            SimRegistration registration(types[i]);
            registration.setAction(new CollectAction(this, types[i]));
            _loadListeners[i] = theSimGameEventHandler->addListener(registration);
        }
    }
    _playerAircraft = theMissionLoader ? theMissionLoader->scenarioManager().playerAircraft() : std::string();
}

void MissionTrack::clearLoadEvents() {
    _resources.clear();
    _leftOut.clear();
    // An id of -1 means no listener is registered, which makes repeated calls harmless: the
    // destructor may follow an earlier clear.
    for (int& id : _loadListeners) {
        if (id >= 0 && theSimGameEventHandler) theSimGameEventHandler->removeListener(id);
        id = -1;
    }
}

bool MissionTrack::openPlaybackFile(const std::string& path, int64_t end) {
    if (!_file.openRead(path)) return false;
    clearLoadEvents();
    _state = Playing;
    // Reading is confined to the entity track, so the sections behind end are not taken for
    // records.
    _file.setWindow(kHeaderBytes, end);
    _file.seek(kHeaderBytes);
    _skipped.clear();
    _file.readString(_missionName);
    _file.readString(_playerAircraft);
    bool resources = false;
    // Peeks before consuming, so the first message of another kind stays pending for the next
    // reader. With kinds 42, 42, 46 and then an event, this loop takes two, the next loop takes
    // one, and the event is left for the replay.
    while (NetMessage* m = peekNext()) {
        if (m->messageId() != ResourceMessage::kKind) break;
        consumePending();
        m->apply();
        resources = true;
    }
    if (theMissionLoader) theMissionLoader->setResourcesReceived(resources);
    while (NetMessage* m = peekNext()) {
        if (m->messageId() != SkippedEntityMessage::kKind) break;
        consumePending();
        _skipped.emplace_back(static_cast<SkippedEntityMessage*>(m)->text());
    }
    // A file that left reading mode during the load records makes the open fail.
    if (_file.mode() == RecordFile::Reading) return true;
    // Closed without ending a mission: none was started from this file.
    _state = Closed;
    // The base close is called directly because this class's own close posts a mission end while
    // playing.
    RecordTrack::close();
    return false;
}

bool MissionTrack::isEntityAllowed(const std::string& name) const {
    for (const std::string& s : _skipped)
        if (s == name) return false;
    return true;
}

// The records up to the marker are applied first, so the start state stands before brains and
// services are switched off.
void MissionTrack::prepareReplay() {
    applyUntilMarker();
    MissionLoader* loader = theMissionLoader;
    if (loader) loader->reloadPlayerLoadout();
    const bool inSession = theMultiplayerGameManager && theMultiplayerGameManager->isInSession();
    // Outside a session there is no local player, and -1 is handed to the entities instead.
    const int localPlayer = inSession ? theMultiplayerGameManager->localPlayer() : -1;
    for (auto& [id, entity] : EntityRegistry::instance()) {
        if (!entity) continue;
        if (entity->netControl()) entity->netControl()->setLocalPlayer(localPlayer);
        // Brains are stopped so that they do not steer entities whose movement comes from the
        // records.
        if (entity->brain()) entity->brain()->stopBrain();
    }
    if (loader && loader->missionLibrary()) loader->missionLibrary()->stopGlobalCharacter();
    // The live mission services give way to the records.
    if (theCollisionManager) theCollisionManager->setReady(false);
    if (theTowersManager) theTowersManager->reset();
    if (theFlightController) theFlightController->deactivate();
    if (loader && loader->debriefManager()) loader->debriefManager()->reset();
    if (theCameraManager) theCameraManager->setRunning(false);
    MissionSoundsManager::instance().setActive(false);
    // No new line during the replay: the recorded ones come with their messages.
    if (theMessageLines) {
        theMessageLines->reset();
        theMessageLines->setEnabled(false);
    }
    if (loader) loader->resetMissionState();
    if (playerEntity && playerEntity->status()) playerEntity->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    if (theSimGameEventHandler) {
        theSimGameEventHandler->setInputEnabled(false);
        theSimGameEventHandler->setPlayerHasControl(false);
    }
}

// Reverses the on/off switches of prepareReplay: sounds, camera, collisions, message lines, input
// and player control. Its resets and the stopped brains are not undone here.
void MissionTrack::restoreLiveServices() {
    MissionSoundsManager::instance().setActive(true);
    if (theCameraManager) theCameraManager->setRunning(true);
    // A mission flown after the replay collides again and shows its message lines.
    if (theCollisionManager) theCollisionManager->setReady(true);
    if (theMessageLines) theMessageLines->setEnabled(true);
    if (theSimGameEventHandler) {
        theSimGameEventHandler->setInputEnabled(true);
        theSimGameEventHandler->setPlayerHasControl(true);
    }
}

// Only a playback ends the mission and restores the services; closing a recording leaves the
// flight as it is.
void MissionTrack::close() {
    if (_state == Playing) {
        post(GameEvent::MissionEnd);
        restoreLiveServices();
    }
    RecordTrack::close();
}

void MissionTrack::onSuspend() { post(GameEvent::PauseSimulation); }

// Resumes only during playback, whereas onSuspend pauses in whatever state the track is.
void MissionTrack::onResume() {
    if (_state == Playing) post(GameEvent::ResumeSimulation);
}

bool DirectorTrack::openPlayback(const std::string& name) { return _file.openRead(name); }

bool DirectorTrack::openRecord(const std::string& name) {
    // Old listeners go first, otherwise a restarted recording would store each camera event twice.
    stopListening();
    if (!_file.openWrite(name)) return false;
    listenTo(12);
    listenTo(13);
    return true;
}
