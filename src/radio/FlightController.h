#pragma once
// The flight controller of the player's flight: its radio calls run from a scheduled timer
// between activation at mission start and deactivation at unload.
#include <cstdint>
#include <string>
#include <vector>

#include "CEntity/EntityId.h"
#include "SimUnit/SimEvent.h"
#include "kernel/PooledAllocation.h"
#include "kernel/BoundingVolume.h"
#include "kernel/Pose.h"
#include "kernel/SimObjectIndex.h"
#include "kernel/Vec3.h"

class CEntity;

class FlightController {
public:
    FlightController();
    ~FlightController();
    FlightController(const FlightController&) = delete;
    FlightController& operator=(const FlightController&) = delete;

    static constexpr int kContactSlots = 24;
    static constexpr float kRegionHalfSize = 55620.0f;  // 30 nm
    static constexpr double kMetresToMiles = 0.0005393743;

    // One tracked aircraft round the player: free while the id is null.
    struct ControllerContact {
        EntityId entityId;
        float range = 0.0f;
        Vec3 offset;  // player minus contact at its last call (or when the slot was taken)
        int countdown = 0;
        int seen = 0;
        std::string callsign;
    };
    // A vector call handed to the mission sounds manager.
    struct VectorCall {
        EntityId entity;
        bool full = false;
        double time = 0.0;
    };

    // 0 when there is no simulation, 1 in all-out war; else the tally timer's handle. A second
    // activation replaces the running timers instead of adding to them.
    int activate();
    // Cancels the controller's and the tally's timers; the contacts and voices stay.
    void deactivate();
    // One timer tick: the start-up countdown, then the region, then a scan.
    void update();

    bool isActive() const { return _active; }
    bool busy() const { return _busy != 0; }
    int startupTicks() const { return _startupTicks; }
    double period() const { return _period; }
    // Null until the first tick that finds the player's aircraft.
    const SphereRecord* searchRegion() const { return _hasRegion ? &_region : nullptr; }
    const ControllerContact& contact(int slot) const { return _contacts[size_t(slot)]; }
    uint32_t timerId() const { return _timerId; }
    uint32_t tallyTimerId() const { return _tallyTimerId; }
    const std::vector<VectorCall>& calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }

    // The values of a vector for a multiplayer text: type word, range in miles (at least 1),
    // bearing in tens of degrees. Nothing is written for a missing entity or one without motion.
    void describeContact(uint32_t packedId, std::string& typeWord, int& range, int& bearing) const;

    // The radio word for an aircraft's type.
    static std::string aircraftTypeWord(const CEntity* entity);
    // Whole miles as the radio calls them: -1 below 1 or above 35, multiples of 5 above 10.
    static int rangeInMiles(double metres);
    // Tens of degrees, 0..9.x giving 360.
    static int roundToTens(double degrees);
    // Degrees clockwise from the pose's forward axis to the point, 0 to 360; (0, 0, 0) as the
    // point means straight ahead.
    static float bearingDegrees(const Pose& pose, const Vec3& point);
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
    void scan(CEntity* player);
    void trackContact(const EntityId& id, const std::string& callsign, float range, const Vec3& d, CEntity* contact);
    bool isReportDue(ControllerContact& slot, const Vec3& d);
    void issueCall(CEntity* contact, bool full);
    void callVector(CEntity* contact, bool full);
    void freeSlot(ControllerContact& slot);

    uint8_t _busy = 0;
    ControllerContact _contacts[kContactSlots];
    double _now = 0.0;
    uint32_t _timerId = 0;
    uint32_t _tallyTimerId = 0;
    bool _hasRegion = false;
    SphereRecord _region;
    int _startupTicks = 0;
    double _period = 12.0;
    SimObjectListVisitor _found;
    std::vector<VectorCall> _calls;
    bool _active = false;
    int _crashReports = 0;
    int _currentWaypoint = 0;
    std::vector<ReportRecord> _reports;
    std::string _controllerVoice, _refuelVoice;
};

// The controller's repeating tick.
class FlightControllerTimer : public SimEvent {
public:
    int execute() override;
    SimEvent* clone() const override { return new FlightControllerTimer; }
    std::string describe() const override;
    bool rescheduleFromNow() const override { return false; }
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
// One for each waypoint an aircraft passes.
class FlightControllerWayptReport : public SimEvent, public PooledAllocation<FlightControllerWayptReport> {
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
