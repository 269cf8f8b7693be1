// The scheduler and the frame step of the game-event handler.
#include <utility>

#include "CEntity/CollisionManager.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/ScheduledRecordPool.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimulationClock.h"
#include "Weapons/GameEventRecord.h"
#include "camera/CameraManager.h"
#include "kernel/DebugLogStream.h"
#include "kernel/SimHelpers.h"
#include "mission/MissionLoader.h"
#include "multiplayer/MissionRecorder.h"
#include "multiplayer/NetMessage.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "radio/PhraseKeywordRegistry.h"

namespace {
constexpr double kMinRepeatInterval = 0.01;

bool runsBefore(const ScheduledEventRecord* a, const ScheduledEventRecord* b) {
    if (a->dueTime != b->dueTime) return a->dueTime < b->dueTime;
    return a->order < b->order;
}
}  // namespace

// --- pending heap ---------------------------------------------------------------------------

void SimGameEventHandler::insertRecord(ScheduledEventRecord* record) {
    record->order = _insertOrder++;
    _pending.push_back(record);
    size_t i = _pending.size() - 1;
    while (i > 0) {
        size_t parent = (i - 1) / 2;
        if (!runsBefore(_pending[i], _pending[parent])) break;
        std::swap(_pending[i], _pending[parent]);
        i = parent;
    }
}

void SimGameEventHandler::removeAt(size_t index) {
    size_t last = _pending.size() - 1;
    if (index != last) std::swap(_pending[index], _pending[last]);
    _pending.pop_back();
    if (index >= _pending.size()) return;
    size_t i = index;
    while (i > 0) {
        size_t parent = (i - 1) / 2;
        if (!runsBefore(_pending[i], _pending[parent])) break;
        std::swap(_pending[i], _pending[parent]);
        i = parent;
    }
    for (;;) {
        size_t l = 2 * i + 1, r = l + 1, best = i;
        if (l < _pending.size() && runsBefore(_pending[l], _pending[best])) best = l;
        if (r < _pending.size() && runsBefore(_pending[r], _pending[best])) best = r;
        if (best == i) break;
        std::swap(_pending[i], _pending[best]);
        i = best;
    }
}

ScheduledEventRecord* SimGameEventHandler::popHead() {
    ScheduledEventRecord* head = _pending.front();
    removeAt(0);
    return head;
}

void SimGameEventHandler::destroyRecord(ScheduledEventRecord* record) {
    SimEvent* event = record->event;
    ScheduledRecordPool::instance().release(record);
    delete event;
}

void SimGameEventHandler::destroyAllPending() {
    // From the back: the rest stays a heap while an event's destructor cancels or schedules.
    while (!_pending.empty()) {
        ScheduledEventRecord* record = _pending.back();
        _pending.pop_back();
        destroyRecord(record);
    }
}

// --- scheduling -----------------------------------------------------------------------------

uint32_t SimGameEventHandler::scheduleEvent(SimEvent* event, double dueTime, double interval) {
    if (!event || !(dueTime >= 0.0)) return 0;
    uint32_t id = _nextId++;
    if (_nextId == 0) _nextId = 1;  // 0 never names an event
    if (interval != 0.0 && dueTime == 0.0) dueTime = getSimTime();
    ScheduledEventRecord* record = ScheduledRecordPool::instance().acquire();
    record->event = event;
    record->id = id;
    record->dueTime = dueTime;
    record->interval = interval;
    insertRecord(record);
    return id;
}

uint32_t SimGameEventHandler::scheduleNow(SimEvent* event) { return scheduleEvent(event, getSimTime(), 0.0); }

int SimGameEventHandler::cancelEvent(uint32_t id) {
    if (id == 0) return 0;
    for (size_t i = 0; i < _pending.size(); ++i) {
        if (_pending[i]->id == id) {
            ScheduledEventRecord* record = _pending[i];
            removeAt(i);
            destroyRecord(record);
            return 1;
        }
    }
    if (id == _currentId) {
        _cancelMarker = id;
        return 0;
    }
    debugLog() << "Event to be cancelled is not being processed right now" << debugEndl;
    return 0;
}

double SimGameEventHandler::getSimTime() const { return theSimulationClock ? theSimulationClock->getTime() : 0.0; }

double SimGameEventHandler::getSimTime(double& out) const {
    out = getSimTime();
    return out;
}

bool SimGameEventHandler::playingBack() const { return _recorder && _recorder->isPlayingBack(); }

// --- run state ------------------------------------------------------------------------------

int SimGameEventHandler::run() {
    if (_runState == Running) return 1;
    if (_runState == Paused) {
        if (theSimulationClock) theSimulationClock->resume();
    } else {
        seedSimRandom();
        if (theSimulationClock) theSimulationClock->start();
    }
    _runState = Running;
    return 1;
}

int SimGameEventHandler::pause() {
    if (_runState == Running) {
        _runState = Paused;
        if (theSimulationClock) theSimulationClock->pause();
    }
    return 1;
}

int SimGameEventHandler::stop() {
    if (_runState == Stopped) return 0;
    pause();
    if (theSimulationClock) theSimulationClock->stop();
    _runState = Stopped;
    _nextId = 1;
    _currentId = 0;
    _cancelMarker = 0;
    if (_executing) _executingDiscarded = true;
    destroyAllPending();
    return 1;
}

// --- frame ----------------------------------------------------------------------------------

void SimGameEventHandler::stepFrame() {
    if (_runState != Running) return;
    double now = 0.0;
    if (theSimulationClock) {
        theSimulationClock->tick();
        now = theSimulationClock->getTime();
    }
    postFrameEvent(now);
    if (theCameraManager) theCameraManager->update(getSimTime(), 0);
    if (_pending.empty() || _runState != Running) return;
    _currentId = 0;
    int runs = 0;
    while (_runState == Running) {
        _cancelMarker = 0;
        if (_pending.empty() || _pending.front()->dueTime > now) break;
        if (runs == kMaxRunsPerPass) {
            plat::dbg::debugOut(plat::crt::format(
                "SimGameEventHandler: %d events ran in one frame; the rest wait for the next frame\n", runs));
            break;
        }
        ++runs;
        ScheduledEventRecord* record = popHead();
        _currentId = record->id;
        _executing = record;
        _executingDiscarded = false;
        record->event->execute();
        _executing = nullptr;
        if (_executingDiscarded || _cancelMarker == _currentId) {
            _cancelMarker = 0;
            _currentId = 0;
            _executingDiscarded = false;
            destroyRecord(record);
        } else if (!(record->interval >= kMinRepeatInterval)) {
            destroyRecord(record);
        } else {
            if (record->event->rescheduleFromNow() || playingBack())
                record->dueTime = now + record->interval;
            else
                record->dueTime += record->interval;
            insertRecord(record);
        }
    }
    _currentId = 0;
}

void SimGameEventHandler::postFrameEvent(double time) {
    static GameEventRecord frameEvent(7, nullptr, "Frame Event", "Frame Event - generated every frame");
    frameEvent.time = time;
    notifyListeners(frameEvent);
    if (theCollisionManager) theCollisionManager->update(time);
    if (thePhraseKeywordRegistry) thePhraseKeywordRegistry->updateListener(time);
    if (theSimEffectManager) theSimEffectManager->update(time);
}

bool SimGameEventHandler::drainRecorderQueues() {
    if (theMissionLoader) theMissionLoader->scenarioManager().continueLoading();
    if (_runState != Running) return true;
    stepFrame();
    if (!_recorder || !_recorder->missionTrack().isPlaying() || !theSimulationClock) return true;
    double now = theSimulationClock->getTime();
    RecordTrack* tracks[2] = {&_recorder->missionTrack(), &_recorder->directorTrack()};
    for (int t = 0; t < 2; ++t) {
        _recorder->setDrainingMissionTrack(t == 0);
        RecordTrack& track = *tracks[t];
        while (NetMessage* message = track.readDue(now)) {
            if (track.dispatcher())
                track.dispatcher()(message, track.dispatcherParameter());
            else
                message->apply();
        }
    }
    _recorder->setDrainingMissionTrack(false);
    return true;
}
