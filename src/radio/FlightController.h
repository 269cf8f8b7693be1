#pragma once
// The flight controller of the player's flight: its radio calls run from a scheduled timer
// between activation at mission start and deactivation at unload.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"

class CEntity;

class FlightController {
public:
    FlightController();
    ~FlightController();
    FlightController(const FlightController&) = delete;
    FlightController& operator=(const FlightController&) = delete;

    // 0 when there is no simulation.
    int activate();
    // Cancels the controller's scheduled timer.
    void deactivate();

    bool isActive() const { return _active; }

    // A kill report reaching the controller; it says nothing of kills.
    void onReport() {}
    // An aircraft of the mission crashed without a shooter.
    void onAircraftReport(CEntity* entity);
    int crashReports() const { return _crashReports; }

private:
    uint32_t _timerId = 0;
    bool _active = false;
    int _crashReports = 0;
};

// Scheduled 5 s after a kill: hands the kill to the flight controller.
class FlightControllerReport : public SimEvent {
public:
    FlightControllerReport(int flag, CEntity* shooter, CEntity* victim);
    int execute() override;
    std::string describe() const override;
    int flag() const { return _flag; }

private:
    int _flag;
    EntityId _shooter;
    EntityId _victim;
};

// Scheduled 2.5 s after a crash: hands the crashed aircraft to the flight controller.
class FlightControllerCrashedReport : public SimEvent {
public:
    explicit FlightControllerCrashedReport(CEntity* entity);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _entity;
};

extern FlightController* theFlightController;
