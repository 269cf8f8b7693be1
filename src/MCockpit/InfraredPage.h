#pragma once
// Page 1, the heat-seeking missiles: its own target search in the seeker cone, the seeker
// symbol slewing to the target with jitter-free filtering, the growl and lock tones, and the
// cone and range of the selected missile's seeker level.
#include <cstdint>

#include "MCockpit/SeekerPage.h"
#include "kernel/IntervalTimer.h"

class InfraredPage : public SeekerPage {
public:
    static constexpr int kSlewSteps = 20;
    // Seeker levels 1..4: cone half-angle and maximum range.
    static constexpr float kLevelCone[4] = {15.0f, 21.0f, 35.0f, 70.0f};     // degrees
    static constexpr float kLevelRange[4] = {11124.0f, 14832.0f, 18540.0f, 27810.0f};  // m

    ~InfraredPage() override;
    int pageKind() const override { return 1; }
    CEntity* seekerTarget() override;
    bool shootCue(float& scale) override;
    float seekerRadiusSquared() const override;
    float lockedSeekerRadiusSquared() override;
    bool update() override;
    void enterPage() override;
    void leavePage() override;

    // Levels 1..4 set the current cone and maximum range; others change nothing.
    static void applySeekerLevel(int level);
    static float currentConeCosine();
    static float currentMaximumRange();
    // Whether the entity may be the seeker's target: aspect for the tail-heat missile, half the
    // current maximum range, then the view test.
    bool eligible(CEntity* entity) const;
    bool viewTest(CEntity* entity) const;

    // The symbol's slew toward a destination: one step of the filter for the counter of the
    // direction (the other restarts at 20); on the destination once the counter has run out.
    struct Slew {
        float filtered[2] = {0.0f, 0.0f};
        int32_t symbol[2] = {0, 0};
        int32_t towardCentre = kSlewSteps, towardTarget = kSlewSteps;
    };
    static void slewStep(Slew& slew, int32_t x, int32_t y, bool towardTarget);
    const Slew& slew() const { return _slew; }
    bool seekerHasTarget() const { return _seekerHasTarget != 0; }
    // The growl or the lock tone sounds: the player's page with rounds left (the HUD's "AUD").
    bool toneOn() const { return _toneOn != 0; }

private:
    // The selected station's seeker level (the stations do not carry one yet: level 4).
    int selectedSeekerLevel() const { return 4; }
    void tones(bool target);

    int32_t _targetPoint[2] = {0, 0};
    IntervalTimer _searchTimer{0.5f};
    IntervalTimer _slewTimer{0.05f};
    uint32_t _growl = 0, _lock = 0;
    Slew _slew;
    int32_t _seekerHasTarget = 0;
    int32_t _toneOn = 0;
    int32_t _cue = 0;
};
