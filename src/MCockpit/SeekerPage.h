#pragma once
// The missile seeker pages (infrared 1, radar 2, anti-radiation 8): the seeker symbol on the
// head-up display, whether the page's target lies in the seeker circle, the launch envelope and
// the shoot cue. The smoothed symbol position is shared by all of them.
#include <cstdint>

#include "CEntity/EntityId.h"
#include "MCockpit/CockpitPage.h"

class CEntity;

class SeekerPage : public CockpitPage {
public:
    static constexpr float kEnvelopeScale = 5.0f;

    void start() override {
        enterPage();
        _status = Running;
    }
    void enterPage() override;

    virtual CEntity* seekerTarget() = 0;
    virtual bool hasRadarLock() const;
    // The target lies within the seeker circle (the locked circle with a radar lock).
    virtual bool targetInSeekerWindow(CEntity** out = nullptr);
    // With a radar lock: the screen point within w k of the HUD centre (twice the area in the
    // snap-in HUD view); the ratio, when asked, 1 inside or the radius over the distance.
    virtual bool seekerRatio(int32_t x, int32_t y, float k, float* ratio);
    virtual bool shootCue(float& scale);
    // The envelope value: 5 near the minimum range falling to 5/3 at the maximum, 5/3 outside,
    // 5 without a lock or a target. The ranges (maximum, middle, minimum) and the target's
    // distance are written when there is one.
    virtual float launchEnvelope(float ranges[3], float& current);
    virtual float envelopeScale() const { return kEnvelopeScale; }
    virtual float seekerRadiusSquared() const;
    virtual float lockedSeekerRadiusSquared();

    // The shared symbol moves to 0.3 new + 0.7 old in each axis.
    static void smoothSymbol(int32_t x, int32_t y, int32_t& outX, int32_t& outY);
    static void setSmoothedSymbol(float x, float y);
    // The envelope value for a range within the launch ranges.
    static float envelopeValue(float range, float minimum, float maximum);
    // The head-up display's centre (the main view's centre).
    static void hudCentre(int32_t& x, int32_t& y);
    // Columns per degree of the main view (w).
    static float scaledViewWidth();

    CEntity* heldTarget() const;
    float lastEnvelope() const { return _lastEnvelope; }

protected:
    // The target's position now on the screen; false when it cannot be projected.
    bool targetScreenPoint(CEntity* target, int32_t& x, int32_t& y) const;
    bool roundsLeft() const;
    bool airMaster() const;
    void setHeld(CEntity* target);

    EntityId _target;
    float _lastEnvelope = kEnvelopeScale;
    float _ranges[3] = {0.0f, 0.0f, 0.0f};
    float _currentRange = 0.0f;
};

class RadarMissilePage : public SeekerPage {
public:
    int pageKind() const override { return 2; }
    CEntity* seekerTarget() override;
    bool update() override;
    int32_t cue() const { return _cue; }

private:
    int32_t _cue = 0;
};

class AntiRadiationPage : public SeekerPage {
public:
    int pageKind() const override { return 8; }
    CEntity* seekerTarget() override;
    bool hasRadarLock() const override;
    float lockedSeekerRadiusSquared() override { return 90000.0f; }
    bool update() override;
};
