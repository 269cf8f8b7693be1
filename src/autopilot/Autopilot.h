#pragma once
// The autopilot of an aircraft flying the flight model: it flies the aircraft through named
// control loops, commanded by number. Owned by the aircraft's motion component.
class MMotion;

class Autopilot {
public:
    Autopilot() = default;
    virtual ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // The motion component whose aircraft this autopilot flies.
    void bindMotion(MMotion* motion) { _motion = motion; }
    // Stops flying: the aircraft keeps the controls as they are.
    virtual void releaseControl();

    MMotion* motion() const { return _motion; }
    bool inControl() const { return _inControl; }

protected:
    MMotion* _motion = nullptr;
    bool _inControl = false;
};
