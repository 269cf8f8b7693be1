/*
 * Predicts where the selected store would land if released now, and turns that point into the
 * cues, countdown and blink that the shared cockpit display data carries. Each update runs predict
 * and then publishes the result, so the display sees figures from the same moment. Before a
 * release, predict refreshes the impact point and chooses the cues; onReleaseStart runs it one
 * last time and then freezes the cue and the aim point, against which the time to go is counted
 * down. The free functions do the ballistics: a fall time from the height above ground, a
 * drag-free path, then corrections for the terrain met on the way. setWeapon has to accept a
 * subtype first, because it supplies the flight limit and launch speed used by the prediction.
 */
#include "MCockpit/BombingPage.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "Weapons/WeaponMotionParams.h"
#include "camera/CameraManager.h"

namespace {
constexpr float kHalfGravity = 4.903f;
constexpr float kBankLimit = 1.5707964f;

// Without a terrain service the ground counts as flat at height 0, so the predictions still give a
// point.
float terrainAt(float x, float y) { return theCLTgenAPI ? theCLTgenAPI->getTerrainHeight(x, y) : 0.0f; }

float horizontalDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The release speed correction of the selected weapon (along the nose, subtracted when above 0).
// The weapons carry none yet.
float releaseSpeedCorrection(CEntity*) { return 0.0f; }
// The size of the impact marker the display draws: 200 without a selected weapon.
float impactMarkerSize(CEntity*) { return 200.0f; }
}  // namespace

// Both roots are divided by 9.806 (the factor 0.101978384) and the later one is returned, since
// the earlier one lies before the release whenever the height is positive. With v = 0 and h =
// 490.3, d is 9615.8, s is 98.06 and the roots are -10 and 10, so the fall lasts 10 s. The negated
// test also sends a NaN to the 0 result.
double fallTime(double v, double h) {
    const double d = v * v + 19.612 * h;
    if (!(d >= 0.0)) return 0.0;
    const double s = std::sqrt(d);
    const double a = (s - v) * -0.101978384;
    const double b = (-v - s) * -0.101978384;
    return a > b ? a : b;
}

Vec3 ballisticPoint(double t, const Vec3& p, const Vec3& v) {
    const float tf = float(t);
    Vec3 out = p + v * tf;
    out.z -= kHalfGravity * tf * tf;
    return out;
}

// The first fall is timed to the ground under the aircraft, which is wrong over a slope, so the
// point it gives is used to look up the ground there and the fall is timed once more. The second
// pass is skipped when the limit ended the fall, because the store is then still in the air and
// the ground height doesn't matter. An entity without motion gives the zero vector.
Vec3 predictImpactPoint(CEntity* entity, double time, double L, float s) {
    if (!entity || !entity->motion()) return Vec3();
    const SimTime st(time);
    const Pose pose = entity->motion()->getLocation(st);
    Vec3 v = entity->motion()->getVelocity(st);
    // The nose is the body's y axis, so the launch speed is turned by the full attitude and also
    // changes the vertical speed used for the fall time.
    if (s > 0.0f) v = v + CockpitPage::bodyToWorld(pose.angles, Vec3(0.0f, s, 0.0f));
    const Vec3& p0 = pose.position;
    const float h0 = terrainAt(p0.x, p0.y);
    double t = fallTime(v.z, p0.z - h0);
    if (L != kNoFlightLimit && t > L) t = L;
    Vec3 p = ballisticPoint(t, p0, v);
    if (L == kNoFlightLimit || t < L) {
        const float g = terrainAt(p.x, p.y);
        if (std::fabs(g - h0) > 1.0f) p = ballisticPoint(fallTime(v.z, p0.z - g), p0, v);
    }
    return p;
}

// cut is written only when the line is blocked, so callers must not read it after a true result.
// Without a terrain service each line counts as clear.
bool terrainLineClear(const Vec3& from, const Vec3& to, Vec3& cut) {
    if (!theCLTgenAPI) return true;
    float hx = to.x, hy = to.y, hz = to.z;
    bool clear;
    const bool fromEye = theCameraManager && (theCameraManager->isCockpitView(0) || theCameraManager->getCameraType(0) == 11);
    const int scene = SimGlobals::instance().renderViews().viewport(0).scene;
    if (fromEye && scene >= 0)
        clear = theCLTgenAPI->intersectTerrainFromCamera(scene, to.x, to.y, to.z, &hx, &hy, &hz);
    else
        clear = theCLTgenAPI->intersectTerrain(from.x, from.y, from.z + 1.5f, to.x, to.y, to.z + 1.5f, &hx, &hy, &hz);
    if (!clear) cut = Vec3(hx, hy, hz);
    return clear;
}

// At 100 m/s level and 490.3 m above flat ground the point lies 1000 m ahead after 10 s. If the
// ground there is 100 m lower, the fall from 590.3 m takes about 10.97 s and the point moves to
// about 1097 m.
Vec3 predictReleaseImpact(CEntity* entity, double time, double L, float w) {
    if (!entity || !entity->motion()) return Vec3();
    const SimTime st(time);
    const Pose pose = entity->motion()->getLocation(st);
    Vec3 v = entity->motion()->getVelocity(st);
    if (std::fabs(w) >= 1e-5f) v = v + CockpitPage::bodyToWorld(pose.angles, Vec3(0.0f, w, 0.0f));
    MCockpit* cockpit = entity->cockpit();
    CEntity* weapon = cockpit ? cockpit->getSms()->storesList().getSelectedStation() : nullptr;
    const float c = weapon ? releaseSpeedCorrection(weapon) : 0.0f;
    if (c > 0.0f) v = v - CockpitPage::bodyToWorld(pose.angles, Vec3(0.0f, c, 0.0f));
    const Vec3& p0 = pose.position;
    auto capped = [L](double t) { return L != kNoFlightLimit && t > L ? L : t; };
    double t = capped(fallTime(v.z, p0.z - terrainAt(p0.x, p0.y)));
    Vec3 p = ballisticPoint(t, p0, v);
    if (L == kNoFlightLimit) {
        // Only lower ground is handled here, by falling further; ground that rises above the path
        // is left to the line test below. If the longer fall ends over ground lower still, just
        // the height is brought down and the horizontal position stays.
        const float g = terrainAt(p.x, p.y);
        if (g < p.z) {
            p = ballisticPoint(fallTime(v.z, p0.z - g), p0, v);
            const float under = terrainAt(p.x, p.y);
            if (under < p.z) p.z = under;
        }
    }
    Vec3 cut;
    if (terrainLineClear(p0, p, cut)) return p;
    // A hill on the way: the fall down to the height where it cuts the line.
    t = capped(fallTime(v.z, p0.z - terrainAt(cut.x, cut.y)));
    p = ballisticPoint(t, p0, v);
    // When the shortened fall is blocked as well, the search ends: the place of the second cut,
    // set on the terrain, is the answer.
    Vec3 second;
    if (terrainLineClear(p0, p, second)) return p;
    second.z = terrainAt(second.x, second.y);
    return second;
}

// --- The page ---------------------------------------------------------------------------------

int CancelHudBlinking::execute() {
    // endBlink also zeroes the stored handle, so the page no longer refers to an event that has
    // already run.
    if (_page) _page->endBlink();
    return 1;
}

std::string CancelHudBlinking::describe() const {
    return "File: GlobalSimIncludes/mcp.CancelHudBlinkingEvent Class: CancelHudBlinking";
}

// The pending event holds a bare pointer to this page, so it must be cancelled before the page
// goes away.
BombingPage::~BombingPage() { cancelCockpitEvent(_blinkEvent); }

void BombingPage::stop() {
    if (_status == Stopped) return;
    cancelCockpitEvent(_blinkEvent);
    _status = Stopped;
}

// The limit starts at 0, which cuts a positive fall time to nothing and leaves the predicted point
// at the aircraft, until a subtype listed here has been set. An unlisted one returns early and
// keeps the previous limit, speed and subtype together.
void BombingPage::setWeapon(int32_t subtype) {
    switch (subtype) {
    case 500: case 510: case 520: case 650: case 655:
        _flightLimit = kNoFlightLimit;
        _weaponSpeed = 0.0f;
        break;
    case 560:
        _weaponSpeed = WeaponMotionParams::lookup(560, 0).limitVel;
        _flightLimit = kNoFlightLimit;
        break;
    default: return;
    }
    _subtype = subtype;
}

// The prediction must come before the flag: once _released is set, predict no longer chooses the
// cues or moves the aim point.
void BombingPage::onReleaseStart(double time) {
    predict(time);
    _released = 1;
}

void BombingPage::onReleaseEnd(bool immediate) {
    if (immediate) {
        _released = 0;
        return;
    }
    _blink = 1;
    // A blink still running from an earlier release would otherwise end this one before its full
    // second.
    cancelCockpitEvent(_blinkEvent);
    _blinkEvent = scheduleCockpitEvent(new CancelHudBlinking(this), now() + kBlinkSeconds, 0.0);
}

// Both limits are inclusive: a load of exactly 0 and a bank of exactly 90 degrees to either side
// still allow the release.
bool BombingPage::canRelease(CEntity* entity, double time) {
    if (!entity || !entity->motion()) return false;
    const SimTime st(time);
    return entity->motion()->getParameter(0, st) >= 0.0f &&
           std::fabs(entity->motion()->getLocation(st).angles.roll.value()) <= kBankLimit;
}

// Read from the stores at each call rather than from _subtype, which keeps its old value when
// setWeapon is given a code it doesn't handle.
int32_t BombingPage::selectedSubtype() const { return _owner ? _owner->getSms()->selectedWeaponType() : 0; }

float BombingPage::timeToGoFor(float horizontal, double time) const {
    CEntity* a = aircraft();
    const float speed = a && a->motion() ? a->motion()->getParameter(6, SimTime(time)) : 0.0f;
    // Standing still the release never comes: the display shows its longest time.
    if (!(speed > 0.0f)) return 1000.0f;
    return horizontal / speed;
}

// Three cases follow: not yet released, released with the release cue up, and released with the
// continuous impact point. The last one needs no countdown, so it sets the time to -1 and the
// distance to 1.
void BombingPage::predict(double time) {
    CEntity* a = aircraft();
    MCockpit* c = _owner;
    if (!a || !c) return;
    const int32_t weapon = selectedSubtype();
    const bool laserBomb = weapon == 650, jdam = weapon == 655;
    MBrain* brain = a->brain();
    CEntity* jdamTarget = jdam && brain ? brain->target() : nullptr;
    if (!_released) {
        _impact = predictReleaseImpact(a, time, _flightLimit, _weaponSpeed);
        if (cockpitSharedData) {
            const float p[3] = {_impact.x, _impact.y, _impact.z};
            cockpitSharedData->setImpactPoint(p, impactMarkerSize(c->getSms()->storesList().getSelectedStation()));
        }
        int32_t sx = 0, sy = 0;
        const bool onScreen = project(_impact, sx, sy) && c->isPointInCockpitViewport(sx, sy);
        bool guidedTarget = false;
        float d = 0.0f;
        // The slant range to a guided bomb's target comes from the laser spot for 650 and from the
        // brain's target for 655.
        if (laserBomb && c->laserOn()) {
            guidedTarget = true;
            d = (c->boresightLaserSpot() - a->motion()->getPosition(SimTime(time))).length();
        } else if (jdamTarget && jdamTarget->motion()) {
            guidedTarget = true;
            d = (jdamTarget->motion()->getPosition(SimTime(time)) - a->motion()->getPosition(SimTime(time))).length();
        }
        if (guidedTarget) {
            const SimTime st(time);
            const LaunchZone zone = c->getSms()->launchZone(a->motion()->getLocation(st), a->motion()->getVelocity(st), nullptr);
            // Both ends count as in range. With a zone of 2000 to 9000, a distance of 9000 gives
            // range cue 1 and release cue 0, while 9001 gives 3 and 1.
            const bool inRange = zone.minRange <= d && d <= zone.maxRange;
            _rangeCue = inRange ? 1 : 3;
            if (cockpitSharedData) cockpitSharedData->setRangeCue(_rangeCue);
            _releaseCue = inRange ? 0 : 1;
        } else if (laserBomb || jdam) {
            // A guided bomb without a target keeps the continuous impact point even when that
            // point is off the screen.
            _releaseCue = 0;
        } else {
            _releaseCue = onScreen ? 0 : 1;
        }
        // Without a guided bomb's target there is no range to report: the HUD goes back to the
        // release cue's timing instead of keeping the last "IN RANGE" or "NO RANGE".
        if (!guidedTarget) {
            _rangeCue = 0;
            if (cockpitSharedData) cockpitSharedData->setRangeCue(0);
        }
        if (_releaseCue) {
            // With no terrain at the view's centre the aim falls back to the impact point, which
            // makes the distance and the time to go 0.
            if (!c->centreTerrainPoint(_aim)) _aim = _impact;
            // An impact at (1000, 0) and an aim at (1600, 800) are 1000 m apart, which at 200 m/s
            // leaves 5 s.
            _distance = horizontalDistance(_impact, _aim);
            _timeToGo = timeToGoFor(_distance, time);
        }
    } else if (_releaseCue) {
        // The order sets the priority: the lasered entity, the bare laser spot, the brain's
        // target, then the ballistic point. _aim stays as it was at release.
        const CEntity* spotEntity = laserBomb ? c->laserSpotEntity() : nullptr;
        if (spotEntity && spotEntity->motion())
            _impact = spotEntity->motion()->getPosition(SimTime(time));
        else if (laserBomb && c->laserOn())
            _impact = c->boresightLaserSpot();
        else if (jdamTarget && jdamTarget->motion())
            _impact = jdamTarget->motion()->getPosition(SimTime(time));
        else
            _impact = predictReleaseImpact(a, time, _flightLimit, _weaponSpeed);
        _distance = horizontalDistance(_impact, _aim);
        _timeToGo = timeToGoFor(_distance, time);
    } else {
        _timeToGo = -1.0;
        _distance = 1.0f;
    }
    // Done in all three cases, so the symbol follows the moving view even while the impact point
    // itself is frozen.
    project(_impact, _screen[0], _screen[1]);
}

bool BombingPage::update() {
    commonUpdate();
    const double t = now();
    predict(t);
    if (cockpitSharedData) {
        const int32_t w = selectedSubtype();
        const int32_t guided = _owner && (w == 650 || w == 655) ? 1 : 0;
        cockpitSharedData->setBombing(_releaseCue, _screen[0], _screen[1], _timeToGo, _released, _blink, 1, guided);
    }
    _status = Updated;
    return true;
}
