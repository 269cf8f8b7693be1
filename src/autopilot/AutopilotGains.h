#pragma once
// The gains, cones and tolerances of the steering laws, from section "Autopilot" of the motion
// data table "BD.IBX" in the aircraft database folder. The set is module-wide: every autopilot
// reads it again when it is built, and the last reading is the one all loops use.
struct AutopilotGains {
    float hAboveGround = 200.0f;  // m of clearance the terrain watch keeps
    float rollBeta = 0.02f;
    float rollK = 4.0f;
    float pitchK = 16.0f;
    float pitchBeta = 0.75f;
    float speedBeta = 0.5f;
    float speedK = 6.0f;
    float changeAltBeta = 0.005f;
    float changeHeadK = 3.0f;
    float changeAltK = 6.0f;
    float keepAttK = 1.0f;
    float changeHeadBeta = 1.0f;
    float lookAtK = 16.0f;
    float lookAtBeta = 0.75f;
    float watchGroundDeltaTime = 4.0f;  // s
    float changeRollCone = 0.2617994f;  // rad
    float pushJoystickCone = 0.2617994f;
    float dogChaseRollBeta = 0.02f;
    float dogChaseRollK = 8.0f;
    float distanceBehindTarget = 500.0f;  // m
    float noChangeRollCone = 0.012217305f;  // rad
    float slowConeRollK = 1.5707964f;       // rad
    float noseOnTargetAng = 0.12217305f;    // rad
    float allowedErrPt[7] = {0.0f, 0.0f, 1500.0f, 1500.0f, 1000.0f, 200.0f, 10.0f};  // m, 2..6
    float delicateYawLim = 3.0f;  // degrees, kept as a plain value
    float speedTaxiBeta = 0.5f;
    float speedTaxiK = 6.0f;
    float fpmPitchReqAtLowVels = -0.08726646f;  // rad

    // Reads every key in the table's order (the taxi keys default to the values just read).
    void read();
};

// The module's gains, as the last autopilot built read them.
AutopilotGains& autopilotGains();

// The folder of [Path] "AircraftDB_Path" (default "MotionData") with "BD.IBX" appended.
const char* motionDataTablePath();

// A value of the motion data table as a number: text of at most 63 characters, 0 when it does
// not parse; the default when the file or key is missing or the value is not finite (logged).
float readMotionDataGain(const char* section, const char* key, float def);
