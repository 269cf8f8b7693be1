#pragma once
// Pages 5 and 6, the bombs: where the selected weapon released now would hit, a continuous
// impact point while that point is on the screen and a release cue with its time to go when it
// is not (or when a guided bomb has a target), and the one-second blink after the last bomb of
// a release. The prediction functions are shared with the stores management and the AI.
#include <cstdint>

#include "MCockpit/CockpitPage.h"
#include "SimUnit/SimEvent.h"

class CEntity;

// The larger root of h + v t - 4.903 t^2 = 0 (v the vertical speed, h the height above the
// ground); 0 when there is none (a point below the ground).
double fallTime(double verticalSpeed, double height);
// position + velocity t, the height less 4.903 t^2.
Vec3 ballisticPoint(double t, const Vec3& position, const Vec3& velocity);
// No flight time limit.
constexpr double kNoFlightLimit = 1e7;
// Where a store released by the entity at the time hits the terrain: a launch speed above 0
// is added along the nose; a flight time limit (not kNoFlightLimit) stops the fall early.
Vec3 predictImpactPoint(CEntity* entity, double time, double flightLimit, float launchSpeed);
// The bombing page's prediction: as predictImpactPoint, with the selected weapon's release
// speed correction, the fall recomputed where the terrain under the path differs, and the
// terrain cutting the line to the impact point (a hill) taken into account.
Vec3 predictReleaseImpact(CEntity* entity, double time, double flightLimit, float weaponSpeed);
// The terrain line-of-sight test of the bombing solution: from the eye of the main view in a
// cockpit or HUD view, else from `from` (both ends raised by 1.5 m). True when clear; else the
// first terrain point on the segment goes to `cut`.
bool terrainLineClear(const Vec3& from, const Vec3& to, Vec3& cut);

class BombingPage : public CockpitPage {
public:
    static constexpr double kBlinkSeconds = 1.0;

    ~BombingPage() override;
    int pageKind() const override { return 5; }
    void stop() override;
    bool update() override;

    // The page became current for the subtype: bombs fall without a limit, a rocket flies at
    // its "_limitVel"; other subtypes change nothing.
    void setWeapon(int32_t subtype);
    void onReleaseStart(double time);
    // Immediate: the trigger was let go (the released flag clears). Otherwise the last store
    // went: the symbol blinks for a second.
    void onReleaseEnd(bool immediate);
    // The G load is not negative and the bank is at most 90 degrees.
    static bool canRelease(CEntity* entity, double time);
    // The prediction for the time (what update runs).
    void predict(double time);

    void endBlink() {
        _blink = 0;
        _blinkEvent = 0;
    }
    int32_t releaseCue() const { return _releaseCue; }
    double timeToGo() const { return _timeToGo; }
    float distance() const { return _distance; }
    bool released() const { return _released != 0; }
    bool blinking() const { return _blink != 0; }
    uint32_t blinkEvent() const { return _blinkEvent; }
    double flightLimit() const { return _flightLimit; }
    float weaponSpeed() const { return _weaponSpeed; }
    const Vec3& impactPoint() const { return _impact; }
    // Where the release cue points (the terrain at the view's centre) while the cue is up.
    const Vec3& aimPoint() const { return _aim; }
    int32_t subtype() const { return _subtype; }

private:
    // The selected weapon's type code, 0 when none.
    int32_t selectedSubtype() const;
    float timeToGoFor(float horizontalDistance, double time) const;

    Vec3 _impact;
    Vec3 _aim;
    int32_t _screen[2] = {0, 0};
    int32_t _releaseCue = 0;
    double _timeToGo = -1.0;
    float _distance = 1.0f;
    int32_t _released = 0;
    int32_t _blink = 0;
    uint32_t _blinkEvent = 0;
    double _flightLimit = 0.0;
    float _weaponSpeed = 0.0f;
    int32_t _subtype = 0;
    int32_t _rangeCue = 0;
};

// Ends the blink of the bombing page's symbol.
class CancelHudBlinking : public SimEvent {
public:
    explicit CancelHudBlinking(BombingPage* page) : _page(page) {}
    int execute() override;
    SimEvent* clone() const override { return new CancelHudBlinking(_page); }
    std::string describe() const override;

private:
    BombingPage* _page;
};
