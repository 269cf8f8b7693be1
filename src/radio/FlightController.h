#pragma once
// The flight controller of the player's flight: its radio calls run from a scheduled timer
// between activation at mission start and deactivation at unload.
#include <cstdint>
#include <string>
#include <vector>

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
    // The controller's and the tanker's voice folders with their word prefix, read at
    // activation: [Sound] "<mission> Voice" and "Refuel"; empty before.
    const std::string& controllerVoicePrefix() const { return _controllerVoice; }
    const std::string& refuelVoicePrefix() const { return _refuelVoice; }

    // A kill report reaching the controller; it says nothing of kills.
    void onReport() {}
    // An aircraft's crew ejected; the controller says nothing of it.
    void onEjectReport(CEntity*) {}
    // An aircraft of the mission crashed without a shooter.
    void onAircraftReport(CEntity* entity);
    int crashReports() const { return _crashReports; }

    // The reports of the aircraft's own state, by the event that brought them. The controller
    // says nothing on them; the last ones are kept for whoever watches the flight.
    enum ReportKind { Airborne = 1, Landed = 2, Waypoint = 3 };
    struct ReportRecord {
        int kind = 0;
        EntityId entity;
        double time = 0.0;
        int waypoint = 0;  // waypoint reports: the new current index and the passed one's kind
        int waypointKind = 0;
    };
    static constexpr size_t kKeptReports = 256;
    void onReport(CEntity* entity, int kind);
    // A friendly aircraft started a new waypoint: 0 for an aircraft not on the player's side
    // (when there is a player); otherwise the index becomes the current one and the radio
    // reports it.
    int reportWaypoint(CEntity* entity, int waypoint, int kind);
    int currentWaypoint() const { return _currentWaypoint; }
    void setCurrentWaypoint(int w) { _currentWaypoint = w; }
    const std::vector<ReportRecord>& reports() const { return _reports; }
    void clearReports() { _reports.clear(); }

private:
    void keep(const ReportRecord& r);

    uint32_t _timerId = 0;
    bool _active = false;
    int _crashReports = 0;
    int _currentWaypoint = 0;
    std::vector<ReportRecord> _reports;
    std::string _controllerVoice, _refuelVoice;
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

// Scheduled 3 s after an AI aircraft climbed through 100 m after take-off.
class FlightControllerAirborneReport : public SimEvent {
public:
    SimEvent* clone() const override { return new FlightControllerAirborneReport(*this); }
    explicit FlightControllerAirborneReport(CEntity* entity);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _entity;
};

// Scheduled 3 s after an AI aircraft stopped on the runway.
class FlightControllerLandedReport : public SimEvent {
public:
    SimEvent* clone() const override { return new FlightControllerLandedReport(*this); }
    explicit FlightControllerLandedReport(CEntity* entity);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _entity;
};

// Scheduled 3 s after an aircraft started a new waypoint: the new index, the kind of the
// waypoint before it, the aircraft.
class FlightControllerWayptReport : public SimEvent {
public:
    SimEvent* clone() const override { return new FlightControllerWayptReport(*this); }
    FlightControllerWayptReport(int waypoint, int kind, CEntity* entity);
    int execute() override;
    std::string describe() const override;
    int waypoint() const { return _waypoint; }
    int kind() const { return _kind; }

private:
    int _waypoint;
    int _kind;
    EntityId _entity;
};

// Scheduled 4.5 s after an ejection: the aircraft's report to the controller.
class FlightControllerEjectReport : public SimEvent {
public:
    SimEvent* clone() const override { return new FlightControllerEjectReport(*this); }
    explicit FlightControllerEjectReport(CEntity* entity);
    int execute() override;
    std::string describe() const override;

private:
    EntityId _entity;
};

extern FlightController* theFlightController;
