#pragma once
// Page 3, the air-to-air gun: a lead-computing sight with the bullet stream. The pipper and the
// stream points are where the bullets fired now would be at their ranges, with the aircraft's
// rotation during their flight; the displayed points follow the computed ones with a gain.
#include <array>
#include <cstdint>

#include "MCockpit/CockpitPage.h"

class AirGunPage : public CockpitPage {
public:
    static constexpr float kGunSpeed = 1450.56f;   // the gun's speed term
    static constexpr float kNoLockRangeFeet = 1476.378f;
    static constexpr float kMaxLockRangeFeet = 3148.8f;
    static constexpr int kStreamCount = 6;
    static constexpr float kStreamRanges[kStreamCount] = {200.0f, 350.0f, 550.0f, 900.0f, 1300.0f, 1800.0f};

    int pageKind() const override { return 3; }
    bool update() override;
    void enterPage() override;

    void setBulletStream(bool on) { _bulletStream = on ? 1 : 0; }
    bool bulletStream() const { return _bulletStream != 0; }
    float pipperX() const { return _pipper[0]; }
    float pipperY() const { return _pipper[1]; }

    // The range the lead solution uses (feet): without a lock 1476.378, with one the distance
    // in feet, at most 3148.8.
    static float leadRangeFeet(bool locked, float distanceMetres);
    // The ranges (m) of the bullet-stream pipper and of the page's own pipper.
    static void pipperRanges(bool locked, float distanceMetres, float& streamPipper, float& ownPipper);

    // The state of one lead solution: the previous attitude over pi, the filtered rates and the
    // lead (h, v) it writes.
    struct Lead {
        float previousPitch = 0.0f, previousHeading = 0.0f, ratePitch = 0.0f, rateHeading = 0.0f;
        float h = 0.0f, v = 0.0f;
    };
    // One step of a lead solution for the load factor n. False, with the lead unchanged, when
    // the time-of-flight denominator is not above 0.
    static bool stepLead(Lead& lead, float n, float pitch, float roll, float heading, float speedFps, float alpha,
                         float rangeFeet, float dt);
    // The stream point for a range in the aircraft's body axes (x right, y forward, z up) from
    // the speed, the body vertical velocity w, the body rates (p, q, r) and the angle of attack.
    // False when the bullet's flight-time denominator is not above 0.
    static bool streamPointBody(float range, float speed, float w, const Vec3& rates, float alpha, Vec3& out);
    const Lead& lead(int i) const { return _leads[size_t(i & 1)]; }

private:
    // Moves the displayed point i toward the projection of the body point.
    void follow(int i, const Vec3& body, const Pose& pose, float gain, float dt, bool reset);

    float _pipper[2] = {0.0f, 0.0f};
    double _lastUpdate = 0.0;
    std::array<Lead, 2> _leads{};
    int32_t _bulletStream = 0;
    int32_t _savedMode = -1, _savedFlag = 0;
    float _savedHead[2] = {0.0f, 0.0f};
    int32_t _resetToggle = 0;
    // Displayed points: the six stream points, the stream pipper, the own pipper.
    std::array<float, 16> _shown{};
};
