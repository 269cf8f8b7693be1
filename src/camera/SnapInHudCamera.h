#pragma once
// The head-up-display view from the pilot's head (camera type 11). Looking around hands over to
// the cockpit view once, through a scheduled snapInHudViewEvent; the cockpit view comes back
// here when the head is in front again.
#include "SimUnit/SimEvent.h"
#include "camera/ViewController.h"

class CockpitCamera;

class SnapInHudCamera : public ViewController {
public:
    explicit SnapInHudCamera(CockpitCamera* cockpit);
    void update(int look, const CameraTargetState* state, Placement& placement, double time) override;
    bool eventSent() const { return _eventSent != 0; }
    // The hat code a look direction turns into; 0 for codes that do not leave the view.
    static int hatCode(int look);

private:
    CockpitCamera* _cockpit;
    unsigned char _eventSent = 0;
    float _headHeight = 0.0f;
    float _tiltAngle = 0.0f;
};

// Posts the game event, then points the view in the stored direction without notification.
class snapInHudViewEvent : public SimEvent {
public:
    snapInHudViewEvent(int gameEvent, int lookDirection) : _gameEvent(gameEvent), _look(lookDirection) {}
    int execute() override;
    SimEvent* clone() const override { return nullptr; }
    std::string describe() const override { return "snapInHudViewEvent."; }
    bool rescheduleFromNow() const override { return false; }
    int gameEvent() const { return _gameEvent; }
    int lookDirection() const { return _look; }

private:
    int _gameEvent;
    int _look;
};
