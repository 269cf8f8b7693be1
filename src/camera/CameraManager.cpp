/*
 * Pairs a camera mode with a view controller under one type number and runs the pairs that the
 * view slots show. switchCamera starts the mode, restarts the controller and updates at once; from
 * then on update asks the mode of an active slot for its target state and lets the controller
 * write the slot's eye. The running flag is shared: switching slot 0 sets it, a mode that fails
 * clears it, and without it no slot's eye moves. Targets are remembered as entity ids and looked
 * up on request.
 */
#include "camera/CameraManager.h"

#include <cmath>
#include <cstring>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraModes.h"
#include "camera/CameraSettings.h"
#include "camera/CockpitCamera.h"
#include "camera/HudCamera.h"
#include "camera/PadlockCockpitCamera.h"
#include "camera/RefuelCamera.h"
#include "camera/SnapInHudCamera.h"
#include "camera/TVCamera.h"
#include "camera/ArcadeChaseCamera.h"
#include "camera/ChaseMissileCamera.h"
#include "camera/DualViewCamera.h"
#include "camera/EjectCamera.h"
#include "camera/GroupCamera.h"
#include "camera/LaunchCamera.h"
#include "camera/MountPointCamera.h"
#include "camera/ObjectCamera.h"
#include "camera/TargCamera.h"
#include "camera/TwoTargetCamera.h"
#include "camera/Chase2Camera.h"
#include "camera/FlyByCamera.h"
#include "camera/HeadingCamera.h"
#include "camera/SmartViewDirector.h"
#include "visuals/AircraftArticulation.h"
#include "camera/TargetChaseCamera.h"
#include "camera/TurnAroundCamera.h"
#include "kernel/AngleDegrees.h"
#include "platform/log.h"
#include "platform/video/ui.h"

CameraManager* theCameraManager = nullptr;

namespace {
// The player's aircraft model hides its pilot and canopy in the cockpit views.
[[maybe_unused]] const bool playerCameraRegistered = (registerPlayerCamera([](int& type, bool& cockpitView) {
                                                          if (!theCameraManager) return false;
                                                          type = theCameraManager->getCameraType(0);
                                                          cockpitView = theCameraManager->isCockpitView(0);
                                                          return true;
                                                      }),
                                                      true);
}  // namespace

// Every mode and controller of the manager, by value.
struct CameraModeSet {
    PairMode pair;
    PadlockMode padlock;
    ObjectTrackingMode object{true}, flyBy{true}, turnAround{false}, targetChase{false}, heading{false},
        arcade{false};
    DualMode dual;
    CockpitMode cockpit;
    RefuelMode refuel;
    GroupMode group;
    MountPointMode mountPoint;
    TVMode tv;
    EyePointMode snapInHud{false}, hud{true};
    TargetViewMode targetView;
    ChaseMode chase;
    MissileChaseMode missileChase;
    LaunchMode launch;
    EjectMode eject;

    TwoTargetCamera twoTarget;
    // Members are built in declaration order, so cockpitCamera is not yet constructed here; the
    // padlock camera's constructor may keep the address but must not use the object.
    PadlockCockpitCamera padlockCamera{&cockpitCamera};
    ObjectCamera objectCamera;
    FlyByCamera flyByCamera;
    DualViewCamera dualCamera;
    CockpitCamera cockpitCamera;
    RefuelCamera refuelCamera;
    GroupCamera groupCamera;
    MountPointCamera mountPointCamera;
    TVCamera tvCamera;
    SnapInHudCamera snapInHudCamera{&cockpitCamera};
    TurnAroundCamera turnAroundCamera;
    TargCamera targCamera;
    TargetChaseCamera targetChaseCamera;
    Chase2Camera chaseCamera;
    ChaseMissileCamera missileCamera;
    LaunchCamera launchCamera;
    EjectCamera ejectCamera;
    HeadingCamera headingCamera;
    ArcadeChaseCamera arcadeCamera;
    HudCamera hudCamera;

    SmartViewDirector director;
};

namespace {
// The position is the index that setViewName takes; markSmartView relies on "autoViewName" being
// 12. Entry 0 has no key, so its name stays empty.
const char* const kViewNameKeys[CameraManager::kViewNameCount] = {
    nullptr, "targetViewName", "targetPlayerViewName", "playerTargetViewName", "playerWingmanViewName",
    "playerThreatViewName", "playerIncomingMissileViewName", "chaseViewName", "leftPylonViewName", "gearViewName",
    "tailViewName", "rightPylonViewName", "autoViewName", "actionViewName", "flyByViewName", "remoteControlViewName",
    "frontViewName", "orbitViewName", "padlockWingmanViewName", "padlockTargetViewName", "weaponViewName",
    "incomingMissileViewName", "forwardViewName", "visitViewName"};

double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// The cursor in the 1024 x 768 screen the panning thresholds were made for. That screen was the
// flight's own picture; here the flight may fly in a window anywhere on a larger desktop, whose
// edges the cursor reaches only outside the window, where it is no longer seen. So the window the
// views are drawn in stands for the screen when there is one.
bool cursorPosition(int& x, int& y) {
    plat::ui::Point p;
    if (!plat::ui::getCursorPos(p)) return false;
    plat::ui::Point origin{0, 0}, size = plat::ui::screenSize();
    if (auto* window = static_cast<plat::ui::Handle>(SimGlobals::instance().renderViews().viewWindow())) {
        const plat::ui::Rect client = plat::ui::getClientRect(window);
        // A window with an empty client area falls back to the whole screen, which also keeps the
        // divisions below from dividing by zero.
        if (client.right > 0 && client.bottom > 0) {
            origin = plat::ui::clientToScreen(window, plat::ui::Point{0, 0});
            size = plat::ui::Point{client.right, client.bottom};
        }
    }
    p.x -= origin.x, p.y -= origin.y;
    if (size.x > 0 && size.y > 0) {
        // Widened to 64 bits before multiplying. In a window 1920 wide, 960 becomes 512; a cursor
        // left of the window gives a negative value, which still counts as the left edge when
        // panning.
        x = int(int64_t(p.x) * 1024 / size.x);
        y = int(int64_t(p.y) * 768 / size.y);
    } else {
        x = p.x, y = p.y;
    }
    return true;
}

// Heading and pitch as the renderer wants them: degrees reduced by fmod 360, less 360 above 180
// (the degrees wrap, which leaves out fmod within a turn).
float reduceDegrees(float d) { return kmath::wrapDegrees(d); }
}  // namespace

CameraManager::CameraManager() : _set(new CameraModeSet) {
    CameraModeSet& s = *_set;
    // One type number indexes both tables, so a new type needs the same position in each, and
    // kTypeCount must grow with them. Entry 0 stays null because type 0 means an unused slot.
    CameraMode* modes[kTypeCount + 1] = {nullptr, &s.pair, &s.padlock, &s.object, &s.flyBy, &s.dual, &s.cockpit,
                                         &s.refuel, &s.group, &s.mountPoint, &s.tv, &s.snapInHud, &s.turnAround,
                                         &s.targetView, &s.targetChase, &s.chase, &s.missileChase, &s.launch,
                                         &s.eject, &s.heading, &s.arcade, &s.hud};
    ViewController* controllers[kTypeCount + 1] = {
        nullptr, &s.twoTarget, &s.padlockCamera, &s.objectCamera, &s.flyByCamera, &s.dualCamera, &s.cockpitCamera,
        &s.refuelCamera, &s.groupCamera, &s.mountPointCamera, &s.tvCamera, &s.snapInHudCamera, &s.turnAroundCamera,
        &s.targCamera, &s.targetChaseCamera, &s.chaseCamera, &s.missileCamera, &s.launchCamera, &s.ejectCamera,
        &s.headingCamera, &s.arcadeCamera, &s.hudCamera};
    std::memcpy(_modes, modes, sizeof modes);
    std::memcpy(_controllers, controllers, sizeof controllers);
    s.director.reset();
    reset();
    char name[kViewNameLength + 1];
    for (int i = 1; i < kViewNameCount; ++i) {
        CameraSettings::readString("CameraManager", kViewNameKeys[i], "", name, sizeof name);
        _viewNames[i] = name;
    }
}

// Defaulted here, where CameraModeSet is complete, because the unique_ptr has to destroy it.
CameraManager::~CameraManager() = default;

// Eyes, velocities, the previous type and the weapon view counts keep their values. With the
// running flag cleared, no camera advances until slot 0 switches or setRunning turns it on.
void CameraManager::reset() {
    _hasBeenReset = true;
    for (ViewSlot& slot : _slots) {
        slot.type = 0;
        slot.active = 0;
        slot.callbackValue = 0;
        slot.viewName.clear();
        slot.smartView = 0;
    }
    _lastUpdateTime = 0.0;
    _running = 0;
    _lookDirection = 0;
    // The current type reads 6 although slot 0 itself holds type 0 until its first switch.
    _currentType = 6;
    _lastCockpitType = 6;
    _firstTarget = _secondTarget = _tvTarget = nullEntityId;
    _panning = 0;
    _mouseView = 1;
    _lastViewCommand = 0;
    for (int i = 0; i < kSlotCount; ++i) _weaponView[i] = 0;
}

// The slot's smart view mark and name are cleared on the way, so markSmartView, setViewName and
// appendViewName belong after a successful switch. The callback value is stored even when the
// answer is ShownElsewhere.
int CameraManager::switchCamera(int type, const CameraTargets& targets, double time, int slotIndex, int callbackValue,
                                bool notify) {
    if (!validSlot(slotIndex) || type < 1 || type > kTypeCount) return Refused;
    ViewSlot& slot = _slots[slotIndex];
    slot.callbackValue = callbackValue;
    slot.smartView = 0;
    // There is a single mode and controller object per type, so two active slots showing the same
    // type would fight over one state.
    for (int i = 0; i < kSlotCount; ++i)
        if (i != slotIndex && _slots[i].type == type && _slots[i].active) return ShownElsewhere;
    if (type != 10) SimGlobals::instance().renderViews().setViewportZoom(0, 1.0f);
    switch (type) {
    // These types remember both targets. Types 18 and 21 leave the remembered pair as it was, and
    // the rest clear the second target.
    case 1: case 2: case 5: case 8: case 13: case 16: case 17:
        _firstTarget = camera_entity::idOf(targets.first);
        _secondTarget = camera_entity::idOf(targets.second);
        break;
    case 18: case 21: break;
    default:
        _firstTarget = camera_entity::idOf(targets.first);
        _secondTarget = nullEntityId;
        break;
    }
    const int before = _currentType;
    if (slotIndex == 0) {
        // Takes the cursor's present place as the starting point, so movement made before the
        // switch does not pan the new view.
        cursorPosition(_previousCursor[0], _previousCursor[1]);
        if (notify && theSimGameEventHandler)
            theSimGameEventHandler->notifyListeners(
                CameraSwitchRecord(targets.first, type == 21 || type == 18 ? nullptr : targets.second, type, callbackValue));
        if (type == 6 || type == 11) _lastCockpitType = type;
        // Padlock counts as a cockpit view, but the type to return to afterwards is the plain
        // cockpit, 6.
        if (type == 2) _lastCockpitType = 6;
        _running = 1;
        // Saved before the mode starts, because a refusal puts it back as the current type.
        _previousType = _currentType;
        _currentType = type;
        _headAngles[0] = _headAngles[1] = 0.0f;
    }
    // Set before the mode is asked, so the mark stays even if the switch is refused.
    if (type == 4 || type == 6 || type == 12) _ejectionView = 1;
    const bool started = _modes[type]->start(targets, time);
    // The TV camera is left out and so is not restarted by a switch. The other controllers are
    // restarted even when their mode has refused.
    if (type != 10) _controllers[type]->restart();
    if (!started) {
        if (slotIndex == 0) {
            _currentType = _previousType;
            // This halts the other slots too, since update tests the one running flag for all of
            // them.
            _running = 0;
        }
        slot.active = 0;
        plat::log::info("camera: slot %d type %d refused (no entity to follow)", slotIndex, type);
        return Refused;
    }
    if (slotIndex == 0 && (before != type || !_slots[0].active))
        plat::log::info("camera: slot 0 type %d \u2192 %d", _slots[0].active ? _slots[0].type : before, type);
    slot.active = 1;
    slot.type = type;
    slot.viewName.clear();
    // Kept apart from the first target, so the TV camera's entity can still be found after another
    // slot switches.
    if (type == 10) _tvTarget = camera_entity::idOf(targets.first);
    // Makes the update below run even if this time was already handled, so the new view has an eye
    // before the next frame. At time 50 the interval becomes 51 s, which keeps the velocity from
    // the eye's jump small.
    _lastUpdateTime = -1.0;
    update(time);
    return Switched;
}

// Only records the values. It neither starts a mode nor changes the type or activity of a slot;
// that takes switchCamera.
void CameraManager::setCurrentCamera(int type, CEntity* first, CEntity* second, int callbackValue, int slot) {
    _currentType = type;
    _firstTarget = camera_entity::idOf(first);
    _secondTarget = camera_entity::idOf(second);
    if (validSlot(slot)) _slots[slot].callbackValue = callbackValue;
}

// A closed slot reports type 6, so isCockpitView answers true for it; ask isSlotActive first.
void CameraManager::closeView(int slot) {
    if (slot < 1 || slot >= kSlotCount) return;
    _slots[slot].active = 0;
    _slots[slot].type = 6;
    _slots[slot].callbackValue = 0;
}

int CameraManager::showObjectOverhead(double time, CEntity* entity, float distance, bool notify) {
    // The viewpoint must be set before the switch, which already runs an update. Distances go in
    // negative: 500 becomes -500.
    _set->targetChaseCamera.setViewpoint(-80.0f, 0.0f, -distance, false);
    return switchCamera(14, entity, time, 0, 0, notify);
}

int CameraManager::showObjectTurnAround(double time, CEntity* entity, float distance, bool notify) {
    _set->turnAroundCamera.setViewpoint(-35.0f, -distance);
    return switchCamera(12, entity, time, 0, 0, notify);
}

// With nothing pending the missile is only handed to the dual mode and the view stays. If one is
// already pending, slot 0 goes to type 5 with the player first and this missile second. The answer
// is 0 even if that switch is refused.
int CameraManager::onIncomingMissile(CEntity* missile) {
    if (!_set->dual.hasPending()) {
        _set->dual.addPendingTarget(missile);
    } else {
        _set->dualCamera.clearOpeningZoom();
        switchCamera(5, CameraTargets(playerEntity, missile), simNow(), 0, 0, true);
    }
    return 0;
}

void CameraManager::addEjectObject(CEntity* entity) {
    // Both halves of type 18 need the entity, as the switch itself leaves the manager's own target
    // ids alone for that type.
    _set->ejectCamera.handEntity(entity);
    _set->eject.addObject(entity);
}

void CameraManager::update(double t, int) {
    // Time 0 is exempt, so repeated calls at 0 still run. The last time moves only when a mode
    // succeeds; while none does, the next interval covers the whole gap.
    if (t == _lastUpdateTime && _lastUpdateTime != 0.0) return;
    _frameInterval = t - _lastUpdateTime;
    for (int i = 0; i < kSlotCount; ++i) {
        ViewSlot& slot = _slots[i];
        if (!slot.active) continue;
        // Tested again for each slot: if slot 1's mode fails, slots 2 and 3 stand still in this
        // same pass while slot 0 has already moved. A stopped eye keeps its last placement.
        if (_running) {
            CameraMode* m = _modes[slot.type];
            if (m->update(t)) {
                _lastUpdateTime = t;
                // The old position is saved before the controller overwrites it. An eye that moves
                // 5 in 0.05 s gets a velocity of 100 per second.
                const float x = slot.eye.x, y = slot.eye.y, z = slot.eye.z;
                // The TV camera gets no look direction; its steering comes through setSlew.
                _controllers[slot.type]->update(slot.type == 10 ? 0 : _lookDirection, m->targetState(), slot.eye, t);
                // An update right after a reset, at time 0, has no interval: the eye stands still.
                if (_frameInterval != 0.0) {
                    const float k = float(1.0 / _frameInterval);
                    slot.velocity = Vec3((slot.eye.x - x) * k, (slot.eye.y - y) * k, (slot.eye.z - z) * k);
                } else {
                    slot.velocity = Vec3();
                }
            } else {
                _running = 0;
            }
        }
        // Outside the running test, so the mouse still sets the look direction while the cameras
        // are stopped.
        if (i == 0 && _mouseView && slot.type != 6 && slot.type != 10 && slot.type != 11 && slot.type != 20)
            mousePanning();
    }
}

// Movement near an edge wins over the direction of movement: at x 30, moving right still gives
// code 3. Elsewhere the larger component decides, so a move of 10 right and 4 down gives 4.
void CameraManager::mousePanning() {
    int x, y;
    if (!cursorPosition(x, y)) return;
    const int dx = x - _previousCursor[0], dy = y - _previousCursor[1];
    _previousCursor[0] = x, _previousCursor[1] = y;
    const bool moved = dx != 0 || dy != 0;
    int code = -1;
    if (moved && x < 50) code = 3;
    else if (moved && x > 970) code = 4;
    else if (moved && y < 50) code = 5;
    else if (moved && y > 710) code = 6;
    if (code >= 0) {
        _panning = 1;
        setLookDirection(code, true);
        return;
    }
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax > ay) {
        _panning = 1;
        setLookDirection(dx > 0 ? 4 : 3, true);
    } else if (ay > ax) {
        _panning = 1;
        // The final branch below is reached by a resting mouse or an exactly diagonal move. It
        // sends code 0 once, when panning ends, so an idle mouse does not keep cancelling a look
        // direction set by other callers.
        setLookDirection(dy > 0 ? 6 : 5, true);
    } else if (_panning) {
        _panning = 0;
        setLookDirection(0, true);
    }
}

// Listeners are told before the stored code changes, so one that calls lookDirection() meanwhile
// still reads the old value.
void CameraManager::setLookDirection(int code, bool notify) {
    if (notify && theSimGameEventHandler) {
        GameEventRecord record(13, nullptr);
        record.value = code;
        theSimGameEventHandler->notifyListeners(record);
    }
    _lookDirection = code;
}

void CameraManager::setSlew(double time, int vertical, int horizontal, int type) {
    if (type == 10) _set->tvCamera.setSlew(&time, vertical, horizontal);
}

void CameraManager::getCurrentCamera(int& type, CEntity*& first, CEntity*& second) const {
    type = _currentType;
    first = camera_entity::find(_firstTarget);
    second = camera_entity::find(_secondTarget);
}

CEntity* const* CameraManager::getCameraTarget(int& count, int slot) const {
    count = 0;
    // Type 0 has no mode object, so it must be caught here. The count is cleared first, so a null
    // answer comes with 0.
    if (!validSlot(slot) || _slots[slot].type == 0) return nullptr;
    return _modes[_slots[slot].type]->getPrimaryTargets(count);
}

CEntity* const* CameraManager::getCameraSecondTarget(int& count, int slot) const {
    count = 0;
    if (!validSlot(slot) || _slots[slot].type == 0) return nullptr;
    return _modes[_slots[slot].type]->getSecondaryTargets(count);
}

// The primary list has precedence; the secondary one is asked only when the primary is empty.
CEntity* CameraManager::cameraTarget(int slot) const {
    int n = 0;
    CEntity* const* list = getCameraTarget(n, slot);
    if (n > 0) return list[0];
    list = getCameraSecondTarget(n, slot);
    return n > 0 ? list[0] : nullptr;
}

void CameraManager::getCameraPlacement(Pose& out, int slot) const {
    if (!validSlot(slot)) {
        out = Pose();
        return;
    }
    const Placement& e = _slots[slot].eye;
    constexpr float kRad = 0.017453292f;
    out.position = Vec3(e.x, e.y, e.z);
    // EulerAngles takes pitch, roll, heading in that order. A heading of 270 is first reduced to
    // -90 and then becomes about -1.571 radians.
    out.angles = EulerAngles(Angle(reduceDegrees(e.pitch) * kRad), Angle(AngleDegrees(e.roll).value() * kRad),
                             Angle(reduceDegrees(e.heading) * kRad));
}

TVCamera& CameraManager::getTVCamera() { return _set->tvCamera; }
CockpitCamera& CameraManager::getCockpitCamera() { return _set->cockpitCamera; }

TVMode* CameraManager::clearTVDesignation() {
    _set->tv.clearDesignation();
    return &_set->tv;
}

const char* CameraManager::getOrbitLabel() const { return _set->headingCamera.orbitLabel(); }

// Replaces the whole name, including text added by appendViewName. Index 0 blanks it, and an index
// or slot out of range changes nothing.
void CameraManager::setViewName(int index, int slot) {
    if (!validSlot(slot) || index < 0 || index >= kViewNameCount) return;
    if (_slots[slot].viewName != _viewNames[index]) _slots[slot].viewName = _viewNames[index];
}

// Text accumulates from call to call, so set the name afresh before appending again.
void CameraManager::appendViewName(const char* text, int slot) {
    if (validSlot(slot) && text) _slots[slot].viewName += text;
}

const std::string& CameraManager::getViewName(int slot) const {
    // Gives a bad slot something lasting to refer to, since the method returns a reference.
    static const std::string empty;
    return validSlot(slot) ? _slots[slot].viewName : empty;
}

const std::string& CameraManager::viewNameText(int index) const {
    static const std::string empty;
    return index >= 0 && index < kViewNameCount ? _viewNames[index] : empty;
}

// Call it after the switch, because switchCamera clears both the mark and the name.
void CameraManager::markSmartView(int slot) {
    if (!validSlot(slot)) return;
    _slots[slot].smartView = 1;
    setViewName(12, slot);
}

void CameraManager::startSmartView(const CameraTargets& targets, double, int slot) {
    _set->director.start(targets, slot);
}

void CameraManager::chooseSmartView(const CameraTargets& targets, double) { _set->director.choose(targets); }

void CameraManager::notifySmartView(const CameraTargets& targets, int code) {
    // An ordinary switch of the director's slot clears its mark, and from then on the director
    // hears nothing more through here.
    if (isSmartView(_set->director.slot())) _set->director.notify(targets, code);
}

SmartViewDirector& CameraManager::smartViewDirector() { return _set->director; }
Chase2Camera& CameraManager::chaseCamera() { return _set->chaseCamera; }
FlyByCamera& CameraManager::flyByCamera() { return _set->flyByCamera; }
TargetChaseCamera& CameraManager::targetChaseCamera() { return _set->targetChaseCamera; }
ArcadeChaseCamera& CameraManager::arcadeCamera() { return _set->arcadeCamera; }

void CameraManager::setWeaponView(int slot, bool on) {
    if (!validSlot(slot)) return;
    _weaponView[slot] = on ? 1 : 0;
    // Counts every call that turns the view on, even when it already was; turning it off leaves
    // the count alone.
    if (on) ++_weaponViewChoices[slot];
}
