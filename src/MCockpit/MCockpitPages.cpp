// The cockpit's display pages: the page set, the choice of the current page by weapon kind,
// and the points the pages aim with.
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/GroundGunPage.h"
#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/InfraredPage.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/LaserDesignation.h"
#include "MCockpit/TvDesignation.h"
#include "MCockpit/SeekerPage.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/MarkerPage.h"
#include "SimUnit/RenderViews.h"
#include "Weapons/MWeapon.h"
#include "MCockpit/NavigationPage.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"

namespace {
// Reach of the boresight point along the view direction; the point is simply set this far out,
// with no test against the terrain.
constexpr float kBoresightDistance = 100000.0f;
}  // namespace

// The slot number is the page number that _currentPage holds, so the order here is binding. Slots
// 5 and 6 must both stay BombingPage and slot 0 NavigationPage, because selectPages,
// currentBombingPage and endRefuelingByFailure reach them with an unchecked static_cast.
void MCockpit::buildPages() {
    _pages[0] = std::make_unique<NavigationPage>();
    _pages[1] = std::make_unique<InfraredPage>();
    _pages[2] = std::make_unique<RadarMissilePage>();
    _pages[3] = std::make_unique<AirGunPage>();
    _pages[4] = std::make_unique<GroundGunPage>();
    _pages[5] = std::make_unique<BombingPage>();
    _pages[6] = std::make_unique<BombingPage>();
    _pages[7] = std::make_unique<MarkerPage>(7);
    _pages[8] = std::make_unique<AntiRadiationPage>();
    _pages[9] = std::make_unique<MarkerPage>(7);
    for (auto& p : _pages) p->setOwner(this);
    _tv = std::make_unique<TvDesignation>();
    _laser = std::make_unique<LaserDesignation>();
    _tv->setOwner(this);
    _laser->setOwner(this);
}

// Takes the same numbers that selectPages writes to _guidanceIndex: 1 for the television weapons,
// 2 for laser bombs with a pod. Any other index, 0 included, answers null.
DesignationObject* MCockpit::designation(int index) const {
    if (index == 1) return _tv.get();
    if (index == 2) return _laser.get();
    return nullptr;
}

// Needs the laser switch on; otherwise it returns false with the point untouched. The entity comes
// back null on every path, so callers get a place and not an object.
bool MCockpit::designatedPoint(Vec3& point, CEntity*& entity) const {
    entity = nullptr;
    if (!_laser || !_laser->laserSwitch()) return false;
    const Vec3& last = DesignationObject::lastDesignatedPoint();
    // A last point of exactly (0, 0, 0) counts as no designation yet, and the boresight spot
    // stands in for it.
    if (last.x == 0.0f && last.y == 0.0f && last.z == 0.0f) {
        point = boresightLaserSpot();
        return true;
    }
    point = last;
    return true;
}

CEntity* MCockpit::namedTarget() const { return _namedTarget.isNull() ? nullptr : EntityRegistry::findById(_namedTarget); }

// Takes the first answer in a fixed order: the radar's locked entity, the target of the current
// seeker page, then the named target. Only the named target is checked for being destroyed or
// killed, and one without a status is still returned.
CEntity* MCockpit::currentTarget() const {
    if (CEntity* locked = lockedTargetEntity()) return locked;
    // The infrared page answers the target it holds: its own search belongs to its update.
    auto* seeker = dynamic_cast<SeekerPage*>(currentPageObject());
    // The cast fails for pages that are not seekers, and the page number then decides which
    // question is asked. A null answer from either page falls through to the named target.
    if (seeker && _currentPage == 1) {
        if (CEntity* held = seeker->heldTarget()) return held;
    } else if (seeker && _currentPage == 8) {
        if (CEntity* emitter = seeker->seekerTarget()) return emitter;
    }
    CEntity* named = namedTarget();
    const MStatus* s = named ? named->status() : nullptr;
    if (s && (s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED)) return nullptr;
    return named;
}

CEntity* MCockpit::lastReleasedWeapon() const { return _sms.lastReleasedWeapon(); }

// Null for an index out of range, and for a valid one until buildPages has filled the slots.
CockpitPage* MCockpit::page(int index) const {
    return index >= 0 && index < kPageCount ? _pages[size_t(index)].get() : nullptr;
}

BombingPage* MCockpit::currentBombingPage() const {
    return _currentPage == 5 || _currentPage == 6 ? static_cast<BombingPage*>(_pages[size_t(_currentPage)].get()) : nullptr;
}

// Runs after a change of weapon kind and expects _weaponKind and _previousWeaponKind to be set
// already. The old page is left before _currentPage moves, and the new one is entered only once
// displays, held weapon and camera are settled. The numbers in _displayAssignment are not page
// slots: kind 6 makes slot 7 current but puts display page 5 on a screen.
void MCockpit::selectPages() {
    auto show = [&](int p) {
        // A page already on a display stays where it is, so the same page is not put up twice.
        if (!isPageShown(p)) _displayAssignment[size_t(freeDisplaySlot())] = p;
    };
    if (CockpitPage* old = currentPageObject()) old->leavePage();
    const int32_t subtype = getSms()->selectedWeaponType();
    auto bombing = [&](int p) {
        _currentPage = p;
        static_cast<BombingPage*>(_pages[size_t(p)].get())->setWeapon(subtype);
    };
    // Leaving a guided weapon gives the displays back the pages its sensor pages replaced.
    auto restoreGuidancePages = [&] {
        // Acts only when coming from kind 5 or 6 with a designation active. _pageMemory[1] holds
        // what the TV page replaced and _pageMemory[2] what the laser page replaced.
        if (!activeDesignation() || (_previousWeaponKind != 5 && _previousWeaponKind != 6)) return;
        if (isPageShown(5)) _displayAssignment[size_t(displaySlotOf(5))] = _pageMemory[1];
        if (isPageShown(6) && _previousWeaponKind == 5 && _weaponKind != 5)
            _displayAssignment[size_t(displaySlotOf(6))] = _pageMemory[2];
        _guidanceIndex = 0;
    };
    // Must be read before setHeldWeapon below puts the new selection in its place; the TV case
    // needs the earlier weapon.
    CEntity* const heldBefore = _tv ? _tv->heldWeapon() : nullptr;
    switch (_weaponKind) {
    case 0: _currentPage = 0, show(0); break;
    case 1: bombing(5), show(1), restoreGuidancePages(); break;
    case 2: _currentPage = 4, show(1), restoreGuidancePages(); break;
    case 3: _currentPage = 3, show(2), restoreGuidancePages(); break;
    case 4:
        // The subtype picks the page within kind 4, and only 600 and 610 also claim a display. A
        // subtype outside this list leaves the current page as it was.
        if (subtype == 570 || subtype == 580) _currentPage = 1;
        else if (subtype == 590) _currentPage = 8;
        else if (subtype == 600 || subtype == 610) _currentPage = 2, show(2);
        restoreGuidancePages();
        break;
    case 5:
        // Without a targeting pod the weapon is handled like kind 1, on slot 5 with display page
        // 1, and no pod is aimed.
        if (!_targetingPod) {
            bombing(5), show(1);
            break;
        }
        bombing(6);
        _guidanceIndex = 2;
        // The laser page takes a display and remembers what it showed for the weapon after it.
        if (!isPageShown(6)) {
            // The slot is asked for once and kept, so the page remembered is the very one
            // overwritten on the next line.
            const size_t slot = size_t(freeDisplaySlot());
            _pageMemory[2] = _displayAssignment[slot];
            _displayAssignment[slot] = 6;
        }
        aimPodForLaserBomb();
        break;
    case 6:
        _currentPage = 7, _guidanceIndex = 1;
        // The TV page takes a display; the laser page gives its display back.
        if (!isPageShown(5)) {
            const size_t slot = size_t(freeDisplaySlot());
            _pageMemory[1] = _displayAssignment[slot];
            _displayAssignment[slot] = 5;
        }
        // If the laser page had itself replaced the TV page, its memory is 5. Restoring that would
        // show the TV page twice, as it already has a display by now, so display page 1 is used
        // instead.
        if (isPageShown(6)) _displayAssignment[size_t(displaySlotOf(6))] = _pageMemory[2] == 5 ? 1 : _pageMemory[2];
        break;
    default: break;
    }
    CEntity* const selected = getSms()->storesList().getSelectedStation();
    // The designation object follows the selection, even when no station is selected and the
    // pointer is null.
    if (DesignationObject* d = activeDesignation()) d->setHeldWeapon(selected);
    if (_weaponKind == 6 && selected) {
        // A TV weapon still on its pylon looks at the radar's target when there is one, else
        // the camera rides the weapon.
        const MWeapon* before = heldBefore ? heldBefore->asWeapon() : nullptr;
        // Subtypes 635 and 640 qualify only if a weapon was held before this call and has not been
        // launched; 650 qualifies at once.
        const bool ready = ((subtype == 635 || subtype == 640) && before && !before->inFlight()) || subtype == 650;
        if (ready && !_radar.airMaster() && lockedTargetEntity()) {
            // Either test is enough: a locked target in radar mode 5, or a lock reported by the
            // radar itself.
            const bool holds = (_radar.currentMode() == 5 && _radar.getLockedTarget()) || _radar.hasLock();
            _tv->setDesignating(holds);
        } else {
            assignCameraTarget(selected, nullptr, nullptr, false);
        }
    }
    if (CockpitPage* now = currentPageObject()) now->enterPage();
    if (cockpitSharedData) cockpitSharedData->setGuidance(_guidanceIndex);
}

// The pod looks at the radar's ground target when it holds one, else along the boresight
// while the laser is on, else where it was left.
void MCockpit::aimPodForLaserBomb() {
    CEntity* pod = getSms()->getTargetingPod();
    const bool holds = (_radar.currentMode() == 5 && _radar.getLockedTarget()) || _radar.hasLock();
    // A lock counts only while the radar is out of its air master mode. If there is no locked
    // entity after all, the laser and resting cases below still apply.
    CEntity* target = !_radar.airMaster() && holds ? lockedTargetEntity() : nullptr;
    if (target) {
        const Vec3 zero;
        assignCameraTarget(pod, &zero, target, false);
    } else if (_laserFlag) {
        const Vec3 spot = boresightLaserSpot();
        assignCameraTarget(pod, &spot, nullptr, false);
    } else {
        assignCameraTarget(pod, nullptr, nullptr, false);
    }
}

// Prefers the locked entity's position at the present cockpit time, then the designated ground
// point. With neither it returns a default Vec3 and no sign of failure, so callers must check for
// a target themselves.
Vec3 MCockpit::radarTargetPosition() const {
    CEntity* locked = lockedTargetEntity();
    if (locked && locked->motion()) return locked->motion()->getPosition(SimTime(cockpitNow()));
    if (_radar.groundPointDesignated()) return _radar.groundPoint();
    return Vec3();
}

// Starts from the aircraft's own pose and lets the camera's placement replace it in cockpit view,
// so the spot then follows where the pilot looks.
Vec3 MCockpit::boresightLaserSpot() const {
    Pose eye = ownPosition(0.0);
    if (theCameraManager && theCameraManager->isCockpitView(0)) theCameraManager->getCameraPlacement(eye, 0);
    return eye.position + forwardVector(eye.angles) * kBoresightDistance;
}

// The spot carries an id and not a pointer, so the entity is looked up afresh on each call.
CEntity* MCockpit::laserSpotEntity() const {
    const SpotRecord spot = laserSpot();
    return spot.entity.isNull() ? nullptr : EntityRegistry::findById(spot.entity);
}

// A remote spot takes precedence over the cockpit's own laser, as does the stored record when no
// laser object exists. Otherwise the record is built anew from the laser's current designation.
MCockpit::SpotRecord MCockpit::laserSpot() const {
    if (_remoteSpot || !_laser) return _spot;
    const DesignationObject::Record r = _laser->designationRecord();
    SpotRecord spot;
    spot.pose = r.pose;
    spot.entity = r.entity;
    spot.weight = r.weight;
    return spot;
}

bool MCockpit::laserSpotActive() const { return _remoteSpot != 0 || (_laser && _laser->laserSwitch()); }

// The sense is inverted: 0 turns the laser's steering on, any other value turns it off.
void MCockpit::setGuidanceWeaponFlag(int value) {
    if (_laser) _laser->setSteering(value == 0);
}

void MCockpit::passViewportsOption() {
    if (cockpitSharedData) cockpitSharedData->setViewportsOption(_viewportsOption);
    // The scenes are the local player's: another aircraft's cockpit never darkens his view.
    if (isPlayerCockpit()) SimGlobals::instance().renderViews().setViewportsOption(uint8_t(_viewportsOption ? 1 : 0));
}

bool MCockpit::isPointInCockpitViewport(int32_t x, int32_t y) const {
    const ViewportRecord& r = SimGlobals::instance().renderViews().viewport(0);
    // Left and top edges belong to the viewport, right and bottom do not: with x from 0 to 640,
    // 639 is inside and 640 outside. An empty rectangle therefore contains no point.
    return x >= r.rect[0] && x < r.rect[2] && y >= r.rect[1] && y < r.rect[3];
}

bool MCockpit::centreTerrainPoint(Vec3& out) const {
    const ViewportRecord& r = SimGlobals::instance().renderViews().viewport(0);
    // A negative scene or a rectangle without width leaves nothing to pick from, and the output is
    // not touched.
    if (!theCLTgenAPI || r.scene < 0 || r.rect[2] <= r.rect[0]) return false;
    // Picks at the middle pixel: a rectangle from (100, 50) to (300, 250) asks for (200, 150).
    return theCLTgenAPI->pickTerrain(r.scene, (r.rect[0] + r.rect[2]) / 2, (r.rect[1] + r.rect[3]) / 2, &out.x, &out.y, &out.z);
}

// --- Refuelling -------------------------------------------------------------------------------

void MCockpit::buildRefueling() {
    const bool tanker = _entity && _entity->descriptor() && _entity->descriptor()->tanker;
    // Compares the kind of component present with the role of the entity, so a matching one is
    // kept. With none present this is false and one is built.
    const bool same = _refueling && (dynamic_cast<TankerRefuelingComponent*>(_refueling.get()) != nullptr) == tanker;
    if (!same) {
        if (tanker)
            _refueling = std::make_unique<TankerRefuelingComponent>();
        else
            _refueling = std::make_unique<AircraftRefuelingComponent>();
    }
    // Done for a kept component too, since the entity may have changed; the owner is set before
    // init runs.
    _refueling->setOwner(_entity);
    _refueling->init();
}

int MCockpit::refuelStage() const { return _refueling ? _refueling->stage() : 0; }

bool MCockpit::requestRefueling() { return _refueling && _refueling->requestRefueling(); }

void MCockpit::stopRefueling() {
    if (_refueling) _refueling->stop();
}

// Gives guidance only to a receiver at stages 3 to 6. A tanker's own component fails the cast,
// counts as stage 0 and ends in false.
bool MCockpit::refuelGuidance(double time, ScreenProjector project, RefuelGuidance& out) const {
    auto* receiver = dynamic_cast<AircraftRefuelingComponent*>(_refueling.get());
    const int stage = receiver ? receiver->stage() : 0;
    CEntity* tanker = stage >= 3 && stage <= 6 ? receiver->tanker() : nullptr;
    if (!tanker || !tanker->motion() || !_entity || !_entity->motion()) return false;
    // One time serves both aircraft, so their relative position is that of a single instant.
    const SimTime now(time);
    return AircraftRefuelingComponent::guidance(tanker->motion()->getLocation(now), TankerRefuelingComponent::boomTipOffset(tanker),
                                                _entity->motion()->getPosition(now), project, out);
}

void MCockpit::onTankerLost() {
    if (theFormationsManager) theFormationsManager->getTankers().remove(_entity);
    stopRefueling();
}

void MCockpit::endRefuelingByFailure() {
    // Needs buildPages to have run, as the page pointer is not checked. The cue is cleared even
    // when no refuelling is under way.
    static_cast<NavigationPage*>(page(0))->setRefuelCue(false);
    if (refuelStage() != 0) stopRefueling();
}
