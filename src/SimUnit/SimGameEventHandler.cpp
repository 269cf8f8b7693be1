/*
 * Takes in the numbered game events and owns the simulation clock. postGameEvent filters an event
 * by run state, then either passes it to handleGameEvent at once or schedules a node that calls
 * handleGameEvent when it runs. From there the handler drives pausing and time compression itself
 * and leaves mission loading and the remaining ids to the reactions. Without reactions it uses the
 * scaled clock and starts and ends a mission on its own. The clock is replaced and deleted under
 * the clock lock, because the network thread also reads and sets it.
 */
#include "SimUnit/SimGameEventHandler.h"

#include "SimUnit/GameEvent.h"
#include "SimUnit/ScaledSimulationClock.h"
#include "SimUnit/SimGameEventNode.h"
#include "SimUnit/SimGameEventReactions.h"
#include "SimUnit/SimListenerRegistry.h"
#include "SimUnit/RealTimeClock.h"
#include "kernel/SimObjectIndex.h"
#include "platform/log.h"

SimGameEventHandler* theSimGameEventHandler = nullptr;

namespace {
// Only the host of a session sets the time.
constexpr int kHostPlayer = 1;

template <class T> void destroyGlobal(T*& global) {
    delete global;
    global = nullptr;
}
}  // namespace

SimGameEventHandler::SimGameEventHandler(SimGameEventReactions* reactions) : _reactions(reactions) {
    _pending.reserve(256);
    if (_reactions)
        _reactions->attach(*this);
    else
        plat::log::error("SimGameEventHandler: no game reactions were registered; missions, views and player "
                         "commands do nothing, and only the clock and the schedule run");
    // Comes after attach, because createClock already asks the reactions which clock to use.
    createClock();
}

SimGameEventHandler::~SimGameEventHandler() {
    // Runs first, so events still pending are destroyed while the reactions, the object index and
    // the clock exist.
    stop();
    if (_reactions) _reactions->shutdown();
    // Without reactions the handler created these alone.
    destroyGlobal(theSimObjectIndex);
    {
        SimClockLockGuard lock;
        destroyGlobal(theSimulationClock);
    }
    // stop returns early when the state is already Stopped, yet events can be scheduled in that
    // state, so whatever is left is destroyed here.
    destroyAllPending();
}

void SimGameEventHandler::startSimulation() {
    if (_reactions)
        _reactions->startSimulation();
    else
        theSimObjectIndex = new SimObjectIndex;
    _inputEnabled = 1;
}

void SimGameEventHandler::createClock() {
    SimulationClock* clock = _reactions ? _reactions->createClock(theRealTimeClock) : nullptr;
    // Reactions may return null to accept the default clock.
    if (!clock) clock = new ScaledSimulationClock(theRealTimeClock);
    // The network thread reaches the clock under this lock.
    SimClockLockGuard lock;
    // The new clock is in place before the old one is deleted, all under the lock, so a caller
    // holding the lock never finds a deleted clock.
    SimulationClock* old = theSimulationClock;
    theSimulationClock = clock;
    delete old;
}

MissionRecorder* SimGameEventHandler::missionRecorder() const { return _reactions ? _reactions->missionRecorder() : nullptr; }

MissionRecording* SimGameEventHandler::missionRecording() const {
    return _reactions ? _reactions->missionRecording() : nullptr;
}

ExtraViewWindows* SimGameEventHandler::viewWindows() const { return _reactions ? _reactions->viewWindows() : nullptr; }

void SimGameEventHandler::setClockOffset(double seconds) {
    if (theSimulationClock) theSimulationClock->setTimeOffset(seconds);
}

void SimGameEventHandler::setSimTimeFromMs(uint32_t milliseconds, int sender) {
    if (sender != kHostPlayer) return;
    SimClockLockGuard lock;
    // Whole milliseconds become fractional seconds: 2500 gives 2.5.
    if (theSimulationClock) theSimulationClock->setElapsed(milliseconds / 1000.0);
}

int64_t SimGameEventHandler::getSimTimeMs() {
    SimClockLockGuard lock;
    if (!theSimulationClock) return 0;
    // The cast drops the fraction: 1.2345 s gives 1234.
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
    // Each run state lets through its own set of ids. ResumeSimulation also passes while Stopped,
    // where run() starts the clock afresh instead of resuming it.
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
        // Handled at once because due events run only in the Running state: a scheduled resume or
        // mission start would wait for the very change it is meant to make.
        handleGameEvent(id, payload);
        return 0;
    default:
        break;
    }
    // The words are copied because the node runs later, when the caller's payload may be gone.
    GameEventPayload words = payload ? *payload : GameEventPayload{};
    return static_cast<int>(scheduleNow(new SimGameEventNode(id, words.word0, words.word1)));
}

// Checks neither run state nor id range; that is postGameEvent's part. Scheduled nodes and
// togglePause call it directly, and the result is 0 for every id.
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
        // Disabled input blocks speeding up, while CancelTimeCompression still works.
        if (_inputEnabled) timeAccelerationStep();
        break;
    case GameEvent::CancelTimeCompression: timeAccelerationOff(); break;
    case GameEvent::TogglePause: togglePause(); break;
    default: dispatchTableEvent(id, words); break;
    }
    return 0;
}

void SimGameEventHandler::pauseMission(const GameEventPayload& payload) {
    // The reactions hear of a pause before the clock halts and of a resume only after it runs
    // again.
    if (_reactions) _reactions->pausing(payload);
    pause();
}

void SimGameEventHandler::resumeMission() {
    run();
    if (_reactions) _reactions->resumed();
}

void SimGameEventHandler::timeAccelerationStep() {
    if (!theSimulationClock) return;
    int scale = theSimulationClock->getScaleInt();
    if (scale >= 4) {
        theSimulationClock->resetScale();
        if (_reactions) _reactions->timeCompressed(false);
    } else {
        // Adding the scale to itself doubles it, so with the scaled clock repeated steps go 1, 2,
        // 4 and then back to 1.
        theSimulationClock->increaseScale(scale);
        if (_reactions) _reactions->timeCompressed(true);
    }
}

void SimGameEventHandler::timeAccelerationOff() {
    if (theSimulationClock) theSimulationClock->resetScale();
    if (_reactions) _reactions->timeCompressed(false);
}

void SimGameEventHandler::togglePause() {
    // The one answer governs both directions: when it is false, a paused simulation is not resumed
    // by the toggle either.
    if (_reactions && !_reactions->pauseAllowed()) return;
    GameEventPayload none;
    if (_runState == Running)
        handleGameEvent(GameEvent::PauseSimulation, &none);
    else if (_runState == Paused)
        handleGameEvent(GameEvent::ResumeSimulation, &none);
}

void SimGameEventHandler::reloadMission(const GameEventPayload& payload) {
    if (_reactions) _reactions->reloadMission(payload);
}

void SimGameEventHandler::onMissionStart(const GameEventPayload& payload) {
    // With reactions present, run() is not called here; starting the simulation is left to
    // missionStart.
    if (_reactions)
        _reactions->missionStart(payload);
    else
        run();
}

void SimGameEventHandler::onMissionEnd(const GameEventPayload& payload) {
    if (_reactions) {
        _reactions->missionEnd(payload);
        return;
    }
    // stop destroys the pending events first, so their destructors still find the object index
    // filled.
    stop();
    if (theSimObjectIndex) theSimObjectIndex->clear();
    clearListeners();
}

int SimGameEventHandler::handleSimMessage(BitPackBuffer& buffer, int sender) {
    return _reactions ? _reactions->handleSimMessage(buffer, sender) : 1;
}

void SimGameEventHandler::dispatchTableEvent(int id, const GameEventPayload& payload) {
    if (_reactions) _reactions->tableEvent(id, payload);
}
