#pragma once
// What the game does at the game-event handler's turns: the handler owns the clock, the schedule
// and the run state, and knows no manager; the mission-time managers, the cockpit, the cameras,
// the radio and the network answer through this interface, which the application implements and
// hands to the handler when it creates it.
#include "SimUnit/GameEventPayload.h"

class BitPackBuffer;
class ExtraViewWindows;
class MissionRecorder;
class MissionRecording;
class RealTimeClock;
class SimGameEventHandler;
class SimulationClock;

class SimGameEventReactions {
public:
    virtual ~SimGameEventReactions() = default;

    // The handler served; its constructor calls this first, before it creates its clock.
    virtual void attach(SimGameEventHandler& handler) = 0;
    // The mission-time managers, the spatial index and the recorder come to be.
    virtual void startSimulation() = 0;
    // The handler's end, after its stop: the managers, the index and the clock go, in that order.
    virtual void shutdown() = 0;

    // The clock the game needs now (master, slave or playback); null for the scaled clock.
    virtual SimulationClock* createClock(RealTimeClock* source) = 0;
    virtual bool playingBack() const = 0;
    // A player may pause: no multiplayer session and no playback.
    virtual bool pauseAllowed() const = 0;

    // Before the handler pauses, and after it runs again.
    virtual void pausing(const GameEventPayload& payload) = 0;
    virtual void resumed() = 0;
    // Time compression starts (true) or ends (false).
    virtual void timeCompressed(bool on) = 0;

    virtual void reloadMission(const GameEventPayload& payload) = 0;
    virtual void missionStart(const GameEventPayload& payload) = 0;
    virtual void missionEnd(const GameEventPayload& payload) = 0;
    // Every id the handler does not drive itself.
    virtual void tableEvent(int id, const GameEventPayload& payload) = 0;
    // Simulation-category network messages; sender is the player number the connection gives.
    virtual int handleSimMessage(BitPackBuffer& buffer, int sender) = 0;

    // The frame step's per-frame updates (collision, sound cube, effects), then the cameras.
    virtual void updateFrameManagers(double time) = 0;
    virtual void updateCameras(double time) = 0;
    virtual void continueLoading() = 0;
    // While a recording plays back: the recorded messages due now.
    virtual void drainPlayback() = 0;

    virtual MissionRecorder* missionRecorder() const = 0;
    // The same recorder as the components see it; null where the game keeps none.
    virtual MissionRecording* missionRecording() const { return nullptr; }
    virtual ExtraViewWindows* viewWindows() const = 0;
};
