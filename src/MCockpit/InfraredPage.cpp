/*
 * Runs the heat seeker's page: it picks a target, moves the seeker symbol, sounds the tones and
 * decides the shoot cue. update() fixes the order: seeker level first, then the target search, the
 * symbol's slew, the tones and last the launch envelope, since each step uses results of those
 * before it. The held target is kept between updates and rechecked on each one, while new searches
 * wait for a timer. Cone and range live in file-wide variables shared by all pages of this kind.
 */
#include "MCockpit/InfraredPage.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SoundUnit/SpeechManager.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "kernel/SimObjectIndex.h"

namespace {
constexpr float kDegree = 0.017453292f;
// Cones are kept as cosines and compared with dot products of unit vectors, so a larger value
// means a narrower angle.
const float kNarrowCone = std::cos(6.0f * kDegree);
const float kTailAspect = 60.0f * kDegree;
constexpr float kSearchRadius = 27810.0f;
// These two start at the values of level 4 and change only through applySeekerLevel().
float s_coneCosine = std::cos(70.0f * kDegree);
float s_maximumRange = 27810.0f;

// Collects each reported entity once: aircraft kinds that are not destroyed.
class HeatVisitor : public SimObjectVisitor {
public:
    void start() override { entities.clear(); }
    void add(CEntity* e) override {
        const EntityDescriptor* d = e ? e->descriptor() : nullptr;
        if (!d) return;
        const int type = d->id.objectType;
        if (!((type >= 1 && type <= 3) || type == 28)) return;
        if (e->status() && e->status()->lifeStatus() == MStatus::KILLED) return;
        for (CEntity* known : entities)
            if (known == e) return;
        entities.push_back(e);
    }
    std::vector<CEntity*> entities;
};
}  // namespace

// Level 2, for example, sets a cone of 21 degrees (cosine about 0.934) and a range of 14832. The
// check also keeps the table index within 0 to 3.
void InfraredPage::applySeekerLevel(int level) {
    if (level < 1 || level > 4) return;
    s_coneCosine = std::cos(kLevelCone[level - 1] * kDegree);
    s_maximumRange = kLevelRange[level - 1];
}

float InfraredPage::currentConeCosine() { return s_coneCosine; }
float InfraredPage::currentMaximumRange() { return s_maximumRange; }

// The voice handles are held here alone, so a tone left playing could not be stopped through them
// afterwards.
InfraredPage::~InfraredPage() {
    if (theSpeechManager) {
        if (_growl) theSpeechManager->stopVoice(_growl);
        if (_lock) theSpeechManager->stopVoice(_lock);
    }
}

float InfraredPage::seekerRadiusSquared() const { return 500.0f * scaledViewWidth(); }

// Besides returning the radius this sets the shared cone and range; update() calls it for that
// effect and ignores the result.
float InfraredPage::lockedSeekerRadiusSquared() {
    applySeekerLevel(selectedSeekerLevel());
    const float r = std::trunc(scaledViewWidth() * 20.0f * 100.0f);
    return r * r;
}

// Tests directions only, not range. With a radar lock, or outside camera types 2 and 6, the target
// is measured from the nose: within the seeker cone for a lock in air master, else within 6
// degrees. In those two cameras without a lock the seeker follows the view: at level 4, looking 50
// degrees off the nose at a target 4 degrees from the line of sight passes, looking 80 degrees off
// fails.
bool InfraredPage::viewTest(CEntity* e) const {
    CEntity* a = aircraft();
    if (!e || !e->motion() || !a || !a->motion() || !_owner) return false;
    const SimTime t(now());
    Vec3 dir = e->motion()->getPosition(t) - a->motion()->getPosition(t);
    const float length = dir.length();
    // A target at the aircraft's own position has no direction to normalise.
    if (length <= 0.0f) return false;
    dir = dir * (1.0f / length);
    const Vec3 nose = _owner->noseDirection();
    const bool lock = hasRadarLock();
    const int camera = theCameraManager ? theCameraManager->getCameraType(0) : 0;
    if (lock || (camera != 2 && camera != 6)) {
        const float limit = lock && airMaster() ? s_coneCosine : kNarrowCone;
        return nose.dot(dir) >= limit;
    }
    Pose eye;
    // The manager exists here, because a missing one gives camera type 0 and returns above.
    theCameraManager->getCameraPlacement(eye, 0);
    const Vec3 look = forwardVector(eye.angles);
    return nose.dot(look) >= s_coneCosine && look.dot(dir) >= kNarrowCone;
}

bool InfraredPage::eligible(CEntity* e) const {
    CEntity* a = aircraft();
    if (!e || !e->motion() || !a || !a->motion() || !_owner) return false;
    if (_owner->getSms()->selectedWeaponType() == 580 && std::fabs(_owner->relativeGeometryTo(e)) > kTailAspect) return false;
    const SimTime t(now());
    // Level 4 thus accepts targets up to 13905.
    if ((e->motion()->getPosition(t) - a->motion()->getPosition(t)).length() > s_maximumRange * 0.5f) return false;
    return viewTest(e);
}

// Without a lock a held target is only rechecked; if it fails, this call returns null and a later
// one searches again. In air master a radar lock overrides the seeker's own choice, and that
// target is not tested here but in update().
CEntity* InfraredPage::seekerTarget() {
    const bool lock = hasRadarLock();
    CEntity* held = heldTarget();
    if (held && !lock) {
        if (!eligible(held)) setHeld(nullptr);
        return heldTarget();
    }
    setHeld(nullptr);
    if (airMaster() && lock) return _owner->lockedTargetEntity();
    if (!_searchTimer.isDue(now()) || !theSimObjectIndex || !_owner) return nullptr;
    CEntity* a = aircraft();
    if (!a || !a->motion()) return nullptr;
    SphereRecord query;
    query.radius = kSearchRadius;
    // The sphere is centred half a radius ahead, so it reaches 41715 forward and 13905 behind.
    query.worldCentre = a->motion()->getPosition(SimTime(now())) + _owner->noseDirection() * (kSearchRadius * 0.5f);
    HeatVisitor visitor;
    theSimObjectIndex->forEachMatching(query, visitor);
    int32_t cx = 0, cy = 0;
    hudCentre(cx, cy);
    const float radius2 = seekerRadiusSquared();
    float best = radius2;
    for (CEntity* e : visitor.entities) {
        // The own aircraft lies inside the search sphere and must be skipped.
        if (e == a) continue;
        int32_t x = 0, y = 0;
        if (!targetScreenPoint(e, x, y)) continue;
        const float dx = float(x - cx), dy = float(y - cy);
        const float d2 = dx * dx + dy * dy;
        // Each closer eligible candidate replaces the one held, so the loop ends with the one
        // nearest the HUD centre; on a tie the first stays.
        if (d2 < radius2 && d2 < best && eligible(e)) {
            best = d2;
            setHeld(e);
        }
    }
    return heldTarget();
}

bool InfraredPage::shootCue(float& scale) {
    if (_seekerHasTarget) {
        scale = 1.0f;
        return true;
    }
    scale = 0.1f;
    return false;
}

// Each step covers 30 percent of the remaining way: from 100 toward 200 the filter gives 130, 151,
// 165.7. Setting the other direction's counter back to full makes the next change of direction
// glide again instead of jumping.
void InfraredPage::slewStep(Slew& s, int32_t x, int32_t y, bool towardTarget) {
    int32_t& own = towardTarget ? s.towardTarget : s.towardCentre;
    (towardTarget ? s.towardCentre : s.towardTarget) = kSlewSteps;
    if (own <= 0) {
        s.symbol[0] = x, s.symbol[1] = y;
        s.filtered[0] = float(x), s.filtered[1] = float(y);
        return;
    }
    --own;
    s.filtered[0] = 0.3f * float(x) + 0.7f * s.filtered[0];
    s.filtered[1] = 0.3f * float(y) + 0.7f * s.filtered[1];
    s.symbol[0] = int32_t(s.filtered[0]);
    s.symbol[1] = int32_t(s.filtered[1]);
    // Close enough ends the glide, so following calls copy the destination exactly. A move of 100
    // gets there in 9 steps.
    if (std::abs(s.symbol[0] - x) <= 5 && std::abs(s.symbol[1] - y) <= 5) own = 0;
}

// The symbol starts at the HUD centre; a bare reset would leave it at 0, 0 and let it glide in
// from there.
void InfraredPage::enterPage() {
    SeekerPage::enterPage();
    int32_t cx = 0, cy = 0;
    hudCentre(cx, cy);
    _slew = Slew{};
    _slew.filtered[0] = float(cx), _slew.filtered[1] = float(cy);
    _slew.symbol[0] = cx, _slew.symbol[1] = cy;
    _targetPoint[0] = cx, _targetPoint[1] = cy;
}

void InfraredPage::leavePage() {
    if (theSpeechManager) {
        if (_growl) theSpeechManager->stopVoice(_growl);
        if (_lock) theSpeechManager->stopVoice(_lock);
    }
    _growl = _lock = 0;
    _toneOn = 0;
}

// Growl and lock tone exclude each other: the one no longer wanted is stopped before the other
// starts. A voice that has ended is started again, which keeps the tone going.
void InfraredPage::tones(bool target) {
    if (!_owner || !_owner->isPlayerCockpit()) return;
    const bool playing = theSpeechManager != nullptr;
    if (!roundsLeft()) {
        leavePage();
        _seekerHasTarget = 0;
        return;
    }
    // Set before the speech manager is checked, because shootCue() and the cue in update() need it
    // without sound too.
    _seekerHasTarget = target ? 1 : 0;
    _toneOn = 1;
    if (!playing) return;
    if (!target) {
        if (_lock) theSpeechManager->stopVoice(_lock), _lock = 0;
        if (!_growl || !theSpeechManager->isPlaying(_growl)) _growl = theSpeechManager->playVoiceCategory(41);
    } else {
        if (_growl) theSpeechManager->stopVoice(_growl), _growl = 0;
        if (!_lock || !theSpeechManager->isPlaying(_lock)) _lock = theSpeechManager->playVoiceCategory(42);
    }
}

bool InfraredPage::update() {
    lockedSeekerRadiusSquared();
    commonUpdate();
    CEntity* target = seekerTarget();
    // The timer is asked once per update, before the branches, so either direction of slew uses
    // the same pace.
    const bool move = _slewTimer.isDue(now());
    int32_t cx = 0, cy = 0;
    hudCentre(cx, cy);
    bool toneTarget = false;
    if (!target || !viewTest(target)) {
        setHeld(nullptr);
        if (move) slewStep(_slew, cx, cy, false);
    } else {
        const bool lockedTarget = airMaster() && hasRadarLock();
        // Under a lock the tone also demands that the target is still the locked one.
        toneTarget = lockedTarget ? target == _owner->lockedTargetEntity() && eligible(target) : eligible(target);
        targetScreenPoint(target, _targetPoint[0], _targetPoint[1]);
        if (move) slewStep(_slew, _targetPoint[0], _targetPoint[1], true);
    }
    tones(toneTarget);
    _ranges[0] = _ranges[1] = _ranges[2] = 0.0f;
    _currentRange = 0.0f;
    launchEnvelope(_ranges, _currentRange);
    bool cue = _seekerHasTarget != 0;
    // The cue needs rounds and a range between the two limits: with 9000 and 800, a target at 5000
    // keeps it and one at 500 loses it.
    if (!roundsLeft() || _currentRange < _ranges[2] || _currentRange > _ranges[0]) cue = false;
    _cue = cue ? 1 : 0;
    if (cockpitSharedData) {
        cockpitSharedData->setSeekerSymbol(_slew.symbol[0], _slew.symbol[1], _targetPoint[0], _targetPoint[1]);
        cockpitSharedData->setEnvelope(_ranges, _currentRange, _cue);
        cockpitSharedData->setSeekerLevel(s_coneCosine, s_maximumRange, roundsLeft() ? 1 : 0);
    }
    _status = Updated;
    return true;
}
