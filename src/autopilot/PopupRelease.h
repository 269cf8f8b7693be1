#pragma once
// The pop-up attack on a point (flight command 28): a low run-in to a pull-up point offset
// to the right, a pull to 45 degrees, a zoom 1828.8 m above the point, the roll-in and the
// dive to the release, then the climb away and wings level.
#include "autopilot/AboveCondition.h"
#include "autopilot/ChangeAlt.h"
#include "autopilot/Fly2PtXYZ.h"
#include "autopilot/Fly2WayPt.h"
#include "autopilot/KeepAttitude2Pt.h"
#include "autopilot/KeepOrientation.h"
#include "autopilot/LevelWingsPitch0Accel.h"
#include "autopilot/NoseOnPointCondition.h"
#include "autopilot/PullGFullThrottle.h"
#include "autopilot/TurnPointCondition.h"
#include "autopilot/WeaponReleaseCondition.h"

class PopupRelease : public ControlLoop {
public:
    void initWithPose(const SimTime& time, MMotion* motion, const Pose& pose, ControlLoop* parent,
                      ListenerCondition* listener) override;
    const char* name() const override { return "PopupRelease"; }

    // The pull-up point for an attack point A flown at from O: 4635 m short of it on the line
    // of sight and 3708 m to its right, at the height of O (the loop sets 300 m over terrain).
    static Vec3 pullUpPoint(const Vec3& own, const Vec3& attack);

    Fly2WayPt runInPhase;
    PullGFullThrottle pullUpPhase;
    KeepOrientation zoomPhase;
    Fly2PtXYZ rollInPhase;
    LevelWingsPitch0Accel recoveryPhase;
    ChangeAlt exitClimbPhase;
    KeepAttitude2Pt releasePhase;
    TurnPointCondition pitchPassed45;
    AboveCondition zoomHeightCondition;
    WeaponReleaseCondition releaseCondition;
    NoseOnPointCondition noseOnPoint;
};
