#pragma once
// The game's side of the game-event handler: creates the mission-time managers, starts and ends
// missions in them, forwards the player's commands to the cockpit and the cameras, and routes the
// simulation's network messages. The session hands one to the handler it creates.
#include <cstdint>

#include "SimUnit/SimGameEventReactions.h"

class GameReactions : public SimGameEventReactions {
public:
    GameReactions() = default;
    GameReactions(const GameReactions&) = delete;
    GameReactions& operator=(const GameReactions&) = delete;

    void attach(SimGameEventHandler& handler) override;
    void startSimulation() override;
    void shutdown() override;

    SimulationClock* createClock(RealTimeClock* source) override;
    bool playingBack() const override;
    bool pauseAllowed() const override;

    void pausing(const GameEventPayload& payload) override;
    void resumed() override;
    void timeCompressed(bool on) override;

    void reloadMission(const GameEventPayload& payload) override;
    void missionStart(const GameEventPayload& payload) override;
    void missionEnd(const GameEventPayload& payload) override;
    void tableEvent(int id, const GameEventPayload& payload) override;
    int handleSimMessage(BitPackBuffer& buffer, int sender) override;

    void updateFrameManagers(double time) override;
    void updateCameras(double time) override;
    void continueLoading() override;
    void drainPlayback() override;

    MissionRecorder* missionRecorder() const override { return _recorder; }
    MissionRecording* missionRecording() const override;
    ExtraViewWindows* viewWindows() const override { return _viewWindows; }

private:
    void forwardToCockpit(int id, const GameEventPayload& payload);
    // The player's aircraft at resume: the current stick and throttle while it rolls on the ground.
    void sendPlayerControls();
    // Mission end: the player's aircraft becomes uncontrolled.
    void releasePlayerControl();
    // Game events 82 and 83: the camera follows the player's launched weapon.
    void followWeapon(intptr_t weapon);
    // Game event 141: the loss of an entity reported by packed id.
    void killReport(intptr_t packedId);
    // Game event 121.
    void debugCommand(const GameEventPayload& payload);

    SimGameEventHandler* _handler = nullptr;
    MissionRecorder* _recorder = nullptr;
    ExtraViewWindows* _viewWindows = nullptr;
};
