#pragma once
// The aircraft-systems component of a controlled aircraft; executes most game-event commands.
#include <cstdint>

class CEntity;
struct GameEventPayload;

class MCockpit {
public:
    enum FlightPhase { OnGround = 0, Airborne = 1 };

    explicit MCockpit(CEntity* owner);
    virtual ~MCockpit();
    MCockpit(const MCockpit&) = delete;
    MCockpit& operator=(const MCockpit&) = delete;

    // Executes a game-event command; the command ids mean what the dispatcher gives them.
    virtual void handleCommand(int id, const GameEventPayload* payload, int flags);

    // 0 while the aircraft is on the ground, 1 airborne, 2 a further phase.
    int32_t flightPhase() const { return _flightPhase; }
    void setFlightPhase(int32_t phase) { _flightPhase = phase; }
    int32_t viewMode() const { return _viewMode; }
    CEntity* owner() const { return _owner; }

private:
    CEntity* _owner;
    int32_t _viewMode = 0;
    int32_t _flightPhase = OnGround;
};
