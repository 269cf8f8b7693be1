#pragma once
// The touchdown and rollout of the visual circuit: a glide path into the target point tuned by
// ".\VFRLanding.ini", the flare over the threshold band, then chute, brakes and rudder on the
// runway and the stop actions below 20 m/s. Its listener ends it.
#include "autopilot/ControlLoop.h"

class FinalApproachAndStopCL : public ControlLoop {
public:
    static constexpr const char* kSettingsFile = ".\\VFRLanding.ini";
    static constexpr const char* kTestFile = "test_VFRLanding.txt";

    void step(const SimTime& time) override;
    void onStart(const SimTime& time) override;
    const char* name() const override { return "FinalApproachAndStopCL"; }

    // The ten laws' settings from the file (a missing or unreadable file gives the defaults).
    void readSettings();

    int towerIndex = -1;
    float runwayHeading = 0.0f;  // rad
    float pitchTargetDeg = 0.0f;
    float targetTerrainHeight = 0.0f;
    float deltaVel = 5.0f;
    float decreaseAng1 = 0.5f, decreaseAng2 = 0.5f;
    float increaseAng1 = 0.1f, increaseAng2 = 0.1f;
    float ilsPitchDeg = -5.6f;
    float cntrlCoeff1 = 0.1f, cntrlCoeff2 = 0.22f;
    float merasenCoeff = 0.1f;
    float distIlsToZebra = 50.0f;
    uint8_t zebraPassed = 0;
    uint8_t chuteArmed = 1;
    uint8_t stopDone = 1;
    uint8_t logOpen = 1;
};
