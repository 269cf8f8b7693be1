#pragma once
// Gun passes on a ground target (flight command 29): an approach at a set height, a shallow
// dive firing while the aim is good, a pull-off climb beyond the target and a turn-around leg
// back out for the next pass. The pass geometry comes from ".\strafe.ini", read at each start;
// the terrain watch is off for the whole run, as the dive goes below its height.
#include "autopilot/ChangeAlt.h"
#include "autopilot/FlyToPointCL.h"

class Sms;

class StrafeCL : public ControlLoop {
public:
    static constexpr const char* kSettingsFile = ".\\strafe.ini";
    enum State { kStarted = 0, kPassBegins = 24, kApproach = 25, kStrafing = 26, kPullOffBegins = 27, kPullOff = 28,
                 kTurnPointSet = 29, kTurnAround = 30 };

    void step(const SimTime& time) override;
    int initWithTarget(const SimTime& time, MMotion* motion, CEntity* target, ControlLoop* parent,
                       ListenerCondition* listener) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "StrafeCL"; }
    // Reads the pass geometry; a missing file or key keeps the default.
    void readSettings();

    FlyToPointCL legPhase;
    ChangeAlt pullOffPhase;
    bool gunsFiring = false;
    bool entryPending = true;
    float pitchBias = 0.0f;  // rad
    int32_t strafeState = kStarted;
    Vec3 passPoint;

    float maxRoll = 1.396f;  // rad
    float divideConst = 1000.0f;
    float approachDistYaw = 9500.0f;  // m
    float approachDist = 6500.0f;
    float strafeDist = 4500.0f;
    float strafeStartDist = 1790.0f;
    float strafeEndDist = 895.0f;
    float approachHeight = 1440.0f;  // m above the target
    float strafeStartHeight = 650.0f;
    float strafeEndHeight = 100.0f;
    float increaseAng = 0.008f;  // rad
    float decreaseAng = 0.06f;
    float goodCondPitch = 0.02f;
    float goodCondYaw = 0.07f;
    float turnLeftAng = 0.78f;
    float approachSpeed = 200.0f;  // m/s
    float strafeSpeed = 180.0f;

private:
    void flyLeg(const SimTime& time);
    void strafe(const SimTime& time, const Pose& path, const Vec3& d, float horizontal, float height, CEntity* target);
    Sms* sms() const;
};
