#pragma once
// The waypoint navigator of a controlled aircraft: follows its flight's path from the slow
// update's position reports, steps past each waypoint once the aircraft has entered its box and
// starts to leave it, tells the brain and the motion, reports the passed waypoint on the radio
// and publishes the navigation readout.
#include <cstdint>
#include <memory>

#include "MBrain/Formation.h"
#include "MCockpit/CockpitComponent.h"
#include "kernel/Vec3.h"

class NavigationComponent : public CockpitComponent {
public:
    static constexpr float kResetDistance = 1112400.0f;  // 600 nautical miles of 1854 m
    static constexpr float kBoxHalfSide = 1854.0f;
    static constexpr float kNearRange = 18540.0f;
    static constexpr double kReportDelay = 3.0;
    static constexpr int kHeldKind = 5;     // held near while the autopilot is not steering
    static constexpr int kManualKind = 7;   // never passed automatically

    NavigationComponent() = default;
    ~NavigationComponent() override;

    void start() override;
    void stop() override { _status = Stopped; }
    void init() override { _status = Ready; }
    void reset() override;
    bool update() override;

    void positionReport(float x, float y);
    // Before start (no flight known) and on an empty flight both leave the index as it is.
    void nextWaypoint();
    void previousWaypoint();
    // Ignored for an index outside the flight's path.
    void setCurrentWaypoint(int index);
    int currentWaypointIndex() const { return _currentIndex; }
    Vec3 lastWaypointPosition();
    const FormationWaypoint& currentWaypoint() const { return _waypoint; }
    bool reached() const { return _reached != 0; }
    float bestDistance() const { return _bestDistance; }
    // The flight followed: the entity's own, else the one made at start; null before start.
    Formation* flight();
    bool ownsFlight() const { return _ownFlight != nullptr; }

private:
    void waypointChanged();
    int autopilotMode() const;

    bool _started = false;
    std::unique_ptr<Formation> _ownFlight;
    FormationWaypoint _waypoint;
    float _bestDistance = kResetDistance;
    int32_t _currentIndex = 0;
    int32_t _reached = 0;
    int32_t _fuelWarningArmed = 1;
    int32_t _words[2] = {0, 0};
};
