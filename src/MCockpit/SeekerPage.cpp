/*
 * Works out where a missile page's target falls on the screen, whether it lies in the seeker
 * circle and how favourable its range is, and turns these into a shoot cue. The radar and
 * anti-radiation pages supply their own seekerTarget, which the shared methods call. The value
 * from launchEnvelope becomes the radius factor of seekerRatio, so the circle shrinks as the
 * target moves towards maximum range. The smoothed symbol is one file-wide position that enterPage
 * puts back at the HUD centre.
 */
#include "MCockpit/SeekerPage.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"

namespace {
float s_symbol[2] = {0.0f, 0.0f};
}  // namespace

void SeekerPage::smoothSymbol(int32_t x, int32_t y, int32_t& outX, int32_t& outY) {
    // From 100, a new x of 200 gives 0.3 * 200 + 0.7 * 100 = 130. The state stays in float because
    // truncating it on each step would stall the symbol short of its goal.
    s_symbol[0] = 0.3f * float(x) + 0.7f * s_symbol[0];
    s_symbol[1] = 0.3f * float(y) + 0.7f * s_symbol[1];
    outX = int32_t(s_symbol[0]);
    outY = int32_t(s_symbol[1]);
}

void SeekerPage::setSmoothedSymbol(float x, float y) { s_symbol[0] = x, s_symbol[1] = y; }

void SeekerPage::hudCentre(int32_t& x, int32_t& y) {
    int16_t cx = 0, cy = 0;
    SimGlobals::instance().renderViews().getCockpitExtent(cx, cy);
    x = cx, y = cy;
}

float SeekerPage::scaledViewWidth() { return SimGlobals::instance().renderViews().getScaledViewWidth(); }

float SeekerPage::envelopeValue(float range, float minimum, float maximum) {
    const float floor = kEnvelopeScale / 3.0f;
    // Equal limits also end here, so the division below cannot be by zero. With limits 1000 and
    // 5000, a range of 2000 gives 0.75 * 5 = 3.75, while 4000 gives 1.25, which is raised to the
    // floor of about 1.67.
    if (!(minimum < range && range < maximum)) return floor;
    const float v = (1.0f - (range - minimum) / (maximum - minimum)) * kEnvelopeScale;
    return v < floor ? floor : v;
}

void SeekerPage::enterPage() {
    int32_t x = 0, y = 0;
    hudCentre(x, y);
    setSmoothedSymbol(float(x), float(y));
    _target = nullEntityId;
}

CEntity* SeekerPage::heldTarget() const { return _target.isNull() ? nullptr : EntityRegistry::findById(_target); }

void SeekerPage::setHeld(CEntity* target) {
    _target = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
}

bool SeekerPage::hasRadarLock() const {
    if (!_owner) return false;
    const Radar& r = _owner->radar();
    return (r.currentMode() == RadarMode::kTws && r.getLockedTarget()) || r.hasLock();
}

bool SeekerPage::airMaster() const { return _owner && _owner->radar().airMaster(); }

bool SeekerPage::roundsLeft() const { return _owner && _owner->getSms()->selectedWeaponCount() > 0; }

bool SeekerPage::targetScreenPoint(CEntity* target, int32_t& x, int32_t& y) const {
    if (!target || !target->motion()) return false;
    return project(target->motion()->getPosition(SimTime(now())), x, y);
}

float SeekerPage::seekerRadiusSquared() const {
    // With 10 columns per degree the radius is 50 columns, returned as 2500 so that callers
    // compare squares and need no root.
    const float r = 5.0f * scaledViewWidth();
    return r * r;
}

float SeekerPage::lockedSeekerRadiusSquared() {
    const float r = 20.0f * scaledViewWidth();
    return r * r;
}

bool SeekerPage::targetInSeekerWindow(CEntity** out) {
    CEntity* target = seekerTarget();
    // The target is handed out before any test, so the caller receives it even when the result is
    // false.
    if (out) *out = target;
    int32_t x = 0, y = 0;
    if (!targetScreenPoint(target, x, y)) return false;
    int32_t cx = 0, cy = 0;
    hudCentre(cx, cy);
    const float dx = float(x - cx), dy = float(y - cy);
    const float limit = hasRadarLock() ? lockedSeekerRadiusSquared() : seekerRadiusSquared();
    return dx * dx + dy * dy <= limit;
}

bool SeekerPage::seekerRatio(int32_t x, int32_t y, float k, float* ratio) {
    // Without a lock the point and k are ignored and ratio is left unwritten, so a caller has to
    // set it beforehand, as shootCue does.
    if (!hasRadarLock()) return targetInSeekerWindow();
    int32_t cx = 0, cy = 0;
    hudCentre(cx, cy);
    const float dx = float(x - cx), dy = float(y - cy);
    const float d2 = dx * dx + dy * dy;
    const float r = scaledViewWidth() * k;
    const float r2 = r * r;
    const bool snapIn = theCameraManager && theCameraManager->getCameraType(0) == 11;
    // Doubling the squared radius widens the circle by about 1.41. Outside it the ratio still uses
    // the plain radius: 50 against a distance of 100 gives 0.5.
    const bool inside = d2 <= r2 || (snapIn && d2 <= 2.0f * r2);
    if (ratio) *ratio = inside || d2 <= 0.0f ? 1.0f : std::sqrt(r2) / std::sqrt(d2);
    return inside;
}

float SeekerPage::launchEnvelope(float ranges[3], float& current) {
    CEntity* target = seekerTarget();
    CEntity* a = aircraft();
    if (!hasRadarLock() || !target || !target->motion() || !a || !a->motion() || !_owner) {
        // The ranges and the distance stay as the caller set them on this path, which is why both
        // callers here zero them first.
        _lastEnvelope = envelopeScale();
        return _lastEnvelope;
    }
    const SimTime t(now());
    const Pose own = _owner->ownPosition(now());
    const LaunchZone zone = _owner->getSms()->launchZone(own, a->motion()->getVelocity(t), target);
    ranges[0] = zone.maxRange, ranges[1] = zone.optimumRange, ranges[2] = zone.minRange;
    current = (target->motion()->getPosition(t) - own.position).length();
    _lastEnvelope = envelopeValue(current, zone.minRange, zone.maxRange);
    return _lastEnvelope;
}

bool SeekerPage::shootCue(float& scale) {
    scale = 1.0f;
    float ranges[3] = {0.0f, 0.0f, 0.0f};
    float current = 0.0f;
    const float V = launchEnvelope(ranges, current);
    int32_t x = 0, y = 0;
    targetScreenPoint(seekerTarget(), x, y);
    const bool cue = seekerRatio(x, y, V, &scale);
    // Without a lock the ranges and the distance are all zero, so both range tests pass and the
    // seeker window alone decides, provided rounds are left.
    if (current > ranges[0] || current < ranges[2] || !roundsLeft()) return false;
    return cue;
}

// --- Radar missiles ---------------------------------------------------------------------------

CEntity* RadarMissilePage::seekerTarget() {
    if (!_owner || !airMaster() || !hasRadarLock()) return nullptr;
    return _owner->lockedTargetEntity();
}

bool RadarMissilePage::update() {
    commonUpdate();
    _ranges[0] = _ranges[1] = _ranges[2] = 0.0f;
    _currentRange = 0.0f;
    const float V = launchEnvelope(_ranges, _currentRange);
    int32_t x = 0, y = 0;
    targetScreenPoint(seekerTarget(), x, y);
    bool cue = seekerTarget() && seekerRatio(x, y, V, nullptr);
    if (!roundsLeft() || !airMaster() || _currentRange < _ranges[2] || _currentRange > _ranges[0]) cue = false;
    _cue = cue ? 1 : 0;
    if (cockpitSharedData) cockpitSharedData->setEnvelope(_ranges, _currentRange, _cue);
    _status = Updated;
    return true;
}

// --- Anti-radiation missiles ------------------------------------------------------------------

bool AntiRadiationPage::hasRadarLock() const { return _owner && _owner->emitterSeeker().hasLock(); }

CEntity* AntiRadiationPage::seekerTarget() {
    // The lock test also proves that _owner is set, so the next line needs no check of its own.
    if (!hasRadarLock()) return nullptr;
    return _owner->emitterSeeker().targetEntity();
}

bool AntiRadiationPage::update() {
    commonUpdate();
    if (roundsLeft()) {
        int32_t x = 0, y = 0;
        // The flag tells the HUD the point is the seeker's target on the screen now.
        const bool seen = targetScreenPoint(seekerTarget(), x, y);
        if (cockpitSharedData) cockpitSharedData->setHarmTarget(seen ? x : 0, seen ? y : 0, seen ? 1 : 0);
    } else if (cockpitSharedData) {
        cockpitSharedData->setHarmTarget(0, 0, 0);
    }
    _status = Updated;
    return true;
}
