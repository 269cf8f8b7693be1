#pragma once
// The whole state of a chasing motion's current segment: a start pose and time, a speed law, a
// ground track (straight, circle, or an arc followed by a straight leg), bank, pitch and height
// controls, the target and the script position.
#include "CEntity/EntityId.h"
#include "MMotion/SpeedControl.h"
#include "kernel/Pose.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"

class DataStream;

struct DogfightState {
    enum Track { Straight = 1, Circle = 2, TurnThenStraight = 3 };

    explicit DogfightState(float rollTimeFactor = 20.0f);

    SimTime _startTime = 0.0;
    Pose _startPose;
    float _startSpeed = 0.0f;
    float _azimuth = 0.0f;
    float _finalSpeed = 0.0f;
    float _acceleration = 0.0f;
    // With a zero acceleration, 1e8 means no speed change.
    float _accelerationTime = 0.0f;
    float _legAzimuth = 0.0f;
    float _turnTime = 0.0f;
    float _turnRadius = 0.0f;  // signed, positive turns right; 0 straight
    Vec3 _turnCenter;
    int _motionStatus = Straight;
    // 0: height above sea level with a floor over the terrain; 1: height above the terrain.
    int _withTerrain = 0;
    float _speedFloor = 0.0f;
    float _escapeSpeed = 0.0f;
    float _minTurnRadius = 0.0f;
    float _gravity = 0.0f;
    float _maxLoad = 0.0f;
    EntityId _targetId;
    int _hasTarget = 0;
    SpeedControl _rollControl;
    SpeedControl _pitchControl;
    SpeedControl _altitudeControl;
    Pose _auxPose;
    float _spare1 = 0.0f, _spare2 = 0.0f;
    int _dgftState = 1;
    int _script = 0;
    int _entry = 0;

    // The recorded form, three separator bytes included; performance values are not carried.
    void write(DataStream& s) const;
    // A short, mistagged or non-finite record, or one with values out of their ranges, is
    // refused and the state kept.
    bool read(DataStream& s);
};
