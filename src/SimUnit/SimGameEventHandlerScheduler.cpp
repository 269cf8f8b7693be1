// The scheduler and the frame step of the game-event handler.
#include "SimUnit/ScheduledRecordPool.h"
#include "SimUnit/SimEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGameEventReactions.h"
#include "SimUnit/SimulationClock.h"
#include "SimUnit/GameEventRecord.h"
#include "kernel/DebugLogStream.h"
#include "kernel/SimHelpers.h"
#include "platform/crt.h"
#include "platform/dbg.h"

namespace {
// In seconds. An interval of exactly 0.01 repeats; 0.009, zero or a negative one runs once.
constexpr double kMinRepeatInterval = 0.01;
}  // namespace

// --- pending records ------------------------------------------------------------------------

void SimGameEventHandler::insertRecord(ScheduledEventRecord* record) { _pending.add(record); }

// The order matters: the event pointer is read first because release zeroes the record, and the
// event is deleted last because its destructor may cancel or schedule, which must find the queue
// and the pool in a finished state.
void SimGameEventHandler::destroyRecord(ScheduledEventRecord* record) {
    SimEvent* event = record->event;
    _pending.forget(record);
    ScheduledRecordPool::instance().release(record);
    delete event;
}

void SimGameEventHandler::destroyAllPending() {
    // In run order, as the list is walked; an event's destructor may still cancel or schedule.
    while (!_pending.empty()) destroyRecord(_pending.popHead());
}

// --- scheduling -----------------------------------------------------------------------------

uint32_t SimGameEventHandler::scheduleEvent(SimEvent* event, double dueTime, double interval) {
    // Written as a negated comparison so that a NaN due time is refused as well.
    if (!event || !(dueTime >= 0.0)) return 0;
    uint32_t id = _nextId++;
    if (_nextId == 0) _nextId = 1;  // 0 never names an event
    // A repeating event without a start time begins now. At time 50 with interval 1 it is due at
    // 50; left at 0, it would first run once for every second already past.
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
    if (ScheduledEventRecord* record = _pending.findPending(id)) {
        destroyRecord(record);
        return 1;
    }
    // The running event was popped from the queue, and deleting it here would free an object whose
    // execute is still on the stack. The mark makes runDueEvents destroy it on return.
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

bool SimGameEventHandler::playingBack() const { return _reactions && _reactions->playingBack(); }

// --- run state ------------------------------------------------------------------------------

int SimGameEventHandler::run() {
    if (_runState == Running) return 1;
    if (_runState == Paused) {
        if (theSimulationClock) theSimulationClock->resume();
    } else {
        // Only a start from Stopped seeds the random numbers and starts the clock; leaving a pause
        // continues both as they were.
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
    // Ids start over, so an id kept from before the stop may name a different event later.
    _nextId = 1;
    _currentId = 0;
    _cancelMarker = 0;
    // The executing record is not in the queue, so destroyAllPending cannot reach it; the flag
    // tells runDueEvents to destroy it once execute returns.
    if (_executing) _executingDiscarded = true;
    destroyAllPending();
    return 1;
}

// --- frame ----------------------------------------------------------------------------------

bool SimGameEventHandler::beginFrame() {
    // Cleared before the state test, so the later pieces of a pass that does not step stay idle.
    _frameBegun = false;
    if (_runState != Running) return false;
    double now = 0.0;
    if (theSimulationClock) {
        theSimulationClock->tick();
        now = theSimulationClock->getTime();
    }
    _frameTime = now;
    _frameBegun = true;
    return true;
}

void SimGameEventHandler::updateCameras() {
    if (_reactions) _reactions->updateCameras(getSimTime());
}

void SimGameEventHandler::runDueEvents() {
    // The state is tested again because a frame listener may have paused or stopped the simulation
    // since beginFrame.
    if (!_frameBegun || _pending.empty() || _runState != Running) return;
    const double now = _frameTime;
    _currentId = 0;
    int runs = 0;
    // An event that pauses or stops the simulation ends the pass; after a pause the remaining
    // events stay queued.
    while (_runState == Running) {
        _cancelMarker = 0;
        if (!_pending.headIsDue(now)) break;
        if (runs == kMaxRunsPerPass) {
            plat::dbg::debugOut(plat::crt::format(
                "SimGameEventHandler: %d events ran in one frame; the rest wait for the next frame\n", runs));
            break;
        }
        ++runs;
        // Popped before it runs, so execute can schedule and cancel freely without disturbing its
        // own record.
        ScheduledEventRecord* record = _pending.popHead();
        _currentId = record->id;
        _executing = record;
        _executingDiscarded = false;
        record->event->execute();
        _executing = nullptr;
        // Ids are never 0, so the marker cleared above cannot match by accident. A stop zeroes
        // both values, which is why it has its own flag.
        if (_executingDiscarded || _cancelMarker == _currentId) {
            _cancelMarker = 0;
            _currentId = 0;
            _executingDiscarded = false;
            destroyRecord(record);
        } else if (!(record->interval >= kMinRepeatInterval)) {
            destroyRecord(record);
        } else {
            // With due time 1.0, interval 0.5 and frame time 2.2, counting from the due time runs
            // the event at 1.0, 1.5 and 2.0 in this pass and leaves it due at 2.5. Counting from
            // the frame time runs it once and leaves it due at 2.7, dropping the missed runs.
            if (record->event->rescheduleFromNow() || playingBack())
                record->dueTime = now + record->interval;
            else
                record->dueTime += record->interval;
            // The record keeps its id, so the id from scheduleEvent still cancels later runs.
            _pending.readd(record);
        }
    }
    _currentId = 0;
}

void SimGameEventHandler::stepFrame() {
    if (!beginFrame()) return;
    postFrameEvent(_frameTime);
    updateCameras();
    runDueEvents();
}

void SimGameEventHandler::notifyFrameListeners(double time) {
    // One record serves every frame and only its time changes, so a listener that needs the time
    // later must copy it.
    static GameEventRecord frameEvent(7, nullptr, "Frame Event", "Frame Event - generated every frame");
    frameEvent.time = time;
    notifyListeners(frameEvent);
}

void SimGameEventHandler::updateFrameManagers(double time) {
    if (_reactions) _reactions->updateFrameManagers(time);
}

void SimGameEventHandler::postFrameEvent(double time) {
    notifyFrameListeners(time);
    updateFrameManagers(time);
}

void SimGameEventHandler::continueLoading() {
    if (_reactions) _reactions->continueLoading();
}

bool SimGameEventHandler::drainRecorderQueues() {
    // A pass that did not step drains nothing, and the result is true either way.
    if (!_frameBegun) return true;
    if (_reactions) _reactions->drainPlayback();
    return true;
}

void SimGameEventHandler::simulationPass() {
    // Comes first, so a load step that sets the state to Running gets its first frame in this same
    // pass.
    continueLoading();
    stepFrame();
    drainRecorderQueues();
}
