#pragma once
// The flight controller of the player's flight: its radio calls run from a scheduled timer
// between activation at mission start and deactivation at unload.
#include <cstdint>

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

private:
    uint32_t _timerId = 0;
    bool _active = false;
};

extern FlightController* theFlightController;
