#pragma once
// The running simulation's central object: schedules every piece of simulation work as a
// SimEvent in simulation time, runs the frame step, owns the clock, receives the numbered game
// events and starts, pauses and ends missions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "SimUnit/GameEventPayload.h"
#include "SimUnit/PendingEventQueue.h"

class BitPackBuffer;
class ExtraViewWindows;
class GameEventRecord;
class MissionRecorder;
class MissionRecording;
class SimEvent;
class SimGameEventReactions;
class SimRegistration;

class SimGameEventHandler {
public:
    enum RunState { Stopped = 0, Running = 1, Paused = 2 };

    // The reactions are the game's side of every turn (owned from here); without them only the
    // clock and the schedule run, and one error line says so.
    explicit SimGameEventHandler(SimGameEventReactions* reactions = nullptr);
    ~SimGameEventHandler();
    SimGameEventHandler(const SimGameEventHandler&) = delete;
    SimGameEventHandler& operator=(const SimGameEventHandler&) = delete;

    // The reactions create the mission-time managers, each in its global pointer, and the recorder.
    void startSimulation();
    // Replaces the global clock by the kind the game needs now.
    void createClock();
    void setClockOffset(double seconds);

    // Scheduler. The event is owned from a successful call; 0 refuses (null event, due time
    // below 0) and the caller keeps the event.
    uint32_t scheduleEvent(SimEvent* event, double dueTime, double interval);
    uint32_t scheduleNow(SimEvent* event);
    // 1 when a pending event was found and destroyed; 0 otherwise (an event cancelling itself
    // while it executes is destroyed once it returns).
    int cancelEvent(uint32_t id);
    double getSimTime() const;
    double getSimTime(double& out) const;

    int run();
    int pause();
    int stop();

    // The frame step in the pieces the main loop runs as its own timed steps, in this order:
    // beginFrame, the frame event's listeners, the collision, sound-cube and effect updates, the
    // cameras, the due events. beginFrame does nothing and answers false unless running; else it
    // advances the clock, and the pieces after it run at frameTime(). frameBegun() tells whether
    // the last beginFrame stepped, so the later pieces of a pass that did not step do nothing.
    bool beginFrame();
    bool frameBegun() const { return _frameBegun; }
    double frameTime() const { return _frameTime; }
    void notifyFrameListeners(double time);
    void updateFrameManagers(double time);
    void updateCameras();
    void runDueEvents();
    // All of the frame step in one call, for callers outside the main loop.
    void stepFrame();
    // The frame event's listeners, then the per-frame updates of the collision, sound-cube and
    // effect managers.
    void postFrameEvent(double time);
    // The scenario manager's step of a pending mission load.
    void continueLoading();
    // While a recording plays back and this pass stepped the frame: the recorded messages due now.
    bool drainRecorderQueues();
    // The simulation's share of one main-loop pass (loading, frame step, playback) for callers
    // without the application's frame: tests, tools, benchmarks.
    void simulationPass();

    // -1 refused; 0 handled at once; otherwise the id of the scheduled game-event node.
    int postGameEvent(int id, const GameEventPayload* payload);
    int handleGameEvent(int id, const GameEventPayload* payload);
    void onMissionStart(const GameEventPayload& payload);
    void onMissionEnd(const GameEventPayload& payload);
    // Simulation-category network messages; sender is the player number the connection gives.
    int handleSimMessage(BitPackBuffer& buffer, int sender);

    int addListener(const SimRegistration& registration);
    int removeListener(int id);
    void notifyListeners(const GameEventRecord& record);
    void clearListeners();

    // The clock callbacks of the network session thread. Only the host (player 1) sets time.
    static void setSimTimeFromMs(uint32_t milliseconds, int sender);
    static int64_t getSimTimeMs();

    int runState() const { return _runState; }
    bool inputEnabled() const { return _inputEnabled != 0; }
    void setInputEnabled(bool on) { _inputEnabled = on ? 1 : 0; }
    bool playerHasControl() const { return _playerHasControl != 0; }
    void setPlayerHasControl(bool on) { _playerHasControl = on ? 1 : 0; }
    MissionRecorder* missionRecorder() const;
    MissionRecording* missionRecording() const;
    // A recording plays back (the recorder's playing state).
    bool playingBack() const;
    ExtraViewWindows* viewWindows() const;
    size_t pendingCount() const { return _pending.size(); }
    uint32_t nextEventId() const { return _nextId; }

    // Most runs of due events in one frame pass; the rest wait for the next pass, so a chain of
    // zero-interval events in mission data cannot hang the frame.
    static constexpr int kMaxRunsPerPass = 10000;

private:
    void insertRecord(ScheduledEventRecord* record);
    void destroyRecord(ScheduledEventRecord* record);
    void destroyAllPending();
    void pauseMission(const GameEventPayload& payload);
    void resumeMission();
    void timeAccelerationStep();
    void timeAccelerationOff();
    void togglePause();
    void reloadMission(const GameEventPayload& payload);
    // The ids the handler does not drive itself.
    void dispatchTableEvent(int id, const GameEventPayload& payload);

    int _runState = Stopped;
    unsigned char _inputEnabled = 1;
    unsigned char _playerHasControl = 1;
    std::unique_ptr<SimGameEventReactions> _reactions;

    // Pending records ordered by (due time, insertion order): the same order as a list where each
    // record goes in front of the first later one, at logarithmic cost.
    PendingEventQueue _pending;
    uint32_t _nextId = 1;
    uint32_t _currentId = 0;
    uint32_t _cancelMarker = 0;
    ScheduledEventRecord* _executing = nullptr;
    bool _executingDiscarded = false;  // stop() ran while the record executed
    bool _frameBegun = false;
    double _frameTime = 0.0;
};

extern SimGameEventHandler* theSimGameEventHandler;
