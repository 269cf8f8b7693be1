#pragma once
// The scripted closed-form motions (turn, turn to heading, steer, accelerate, height change):
// the operations they add to the motion root, and the banked circle that the turning ones
// share. Nothing here schedules anything; every query is a function of the plan and the time.
#include "MMotion/ProfileMotion.h"

// The terrain height the renderer reports under a point, 0 without a renderer (unlike
// terrainHeightUnder, whose answer without one is 0.1).
float rendererTerrainHeight(const Vec3& point);

class ScriptedMotion : public ProfileMotion {
public:
    using ProfileMotion::ProfileMotion;

    void startModelMotion(const SimTime& time) override {
        startTime = time;
        onStarted();
    }
    using ProfileMotion::startModelMotion;
    // Set by the script layer's two- and three-argument commands, which these motions ignore.
    virtual void setTwo(const SimTime&, float) {}
    virtual void setThree(const SimTime&, float, float) {}
    virtual Vec3 groundVelocity(const SimTime& time) { return linVelocity(time); }
    // Height of the location above the terrain the renderer reports under it.
    virtual float heightAboveTerrain(const SimTime& time);
    virtual void onStarted() {}
    virtual void onStopped() {}
};

// A level circle flown at constant speed with a coordinated bank; a positive rate turns right.
// Angles measure from +y toward +x; the phase is the bearing from the centre to the body at t 0.
struct BankedCircle {
    float turnRate = 0.0f;
    float speed = 0.0f;
    float radius = 0.0f;
    float phase = 0.0f;
    Vec3 centre;
    double rollInTime = 0.0;
    float bankAngle = 0.0f;
    // Roll at the start and the change the roll-in covers.
    float startRoll = 0.0f;
    float rollChange = 0.0f;

    // Radius, bank, roll-in and centre from the start position, the horizontal unit vector to
    // the right of the track and the start roll; the rate and speed must be set and non-zero.
    // wrapRoll folds the roll-in change into [-pi, pi] (the turn motions do, steering does not).
    void plan(const Vec3& position, Vec3 right, float roll, bool wrapRoll);
    // The on-the-spot form (speed 0): the heading is kept, the roll held.
    void planOnTheSpot(float yaw, float roll);

    float angleAt(double t) const { return static_cast<float>(t * turnRate + phase); }
    // Horizontal position; the start position when the speed is 0.
    Vec3 positionAt(double t, const Vec3& start) const;
    EulerAngles attitudeAt(double t) const;
    Vec3 velocityAt(double t) const;
    Vec3 accelerationAt(double t) const;
};

// The turning scripted motions: the circle, the straight velocity and the common start.
class CircleMotion : public ScriptedMotion {
public:
    CircleMotion(int type, int category, MMotion* owner) : ScriptedMotion(type, category, owner) { endTime = 0.0; }

    float absVelocity(const SimTime&) override { return circle.speed; }

    BankedCircle circle;
    Vec3 straightVelocity;

protected:
    bool flies() const { return _category == 2 || _category == 3; }
    // The right-hand horizontal unit vector of a track.
    static Vec3 rightOf(const Vec3& track, float speed);
    // The turn motions' start: level attitude, horizontal speed, a flying entity lifted to
    // 25 m above the terrain and its height above the terrain kept. Answers the horizontal
    // velocity.
    Vec3 beginTurn(const SimTime& time, const Vec3& position, const EulerAngles& attitude, const Vec3& velocity);
    // The pose placed on the terrain at the kept height.
    Pose fitted(Pose pose) const;
    float _heightAboveGround = 0.0f;
};
