/*
 * Runs the receiver's side of a refuelling as a series of stages shared with the tanker. A request
 * picks the nearest tanker and enters stage 1; later checks post notices to the tanker, whose
 * notices come back through onRefuelingEvent into changeStage. Stage 10 breaks away and ends in
 * stop. The tanker is held by identity and looked up on each use, and the flags for pre-contact
 * and close call make their actions happen once per approach.
 */
#include "MCockpit/AircraftRefuelingComponent.h"

#include <algorithm>
#include <cmath>

#include "CEntity/CEntity.h"
#include "CEntity/EntityId.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/CockpitPage.h"
#include "MCockpit/MCockpitEvents.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "camera/CameraManager.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Matrix4.h"
#include "SimUnit/MultiplayerSession.h"
#include "platform/log.h"
#include "radio/MissionSoundsManager.h"

namespace {
constexpr int kRefuelModeInput = 28;
constexpr int kRefuelCamera = 7;
constexpr int kManoeuvreClass = 0;

bool gameRunning() { return isMultiplayerSession() && isMultiplayerGameActive(); }
}  // namespace

// The scheduled events hold a pointer to this component, so they must be cancelled before it goes.
AircraftRefuelingComponent::~AircraftRefuelingComponent() { cancelEvents(); }

CEntity* AircraftRefuelingComponent::tanker() const { return _tanker.isNull() ? nullptr : EntityRegistry::findById(_tanker); }

bool AircraftRefuelingComponent::brainControlled() const {
    return _owner && _owner->status() && _owner->status()->controlStatus() == MStatus::BRAIN_CONTROLLED;
}

bool AircraftRefuelingComponent::isPlayer() const { return _owner && _owner == playerEntity; }

void AircraftRefuelingComponent::setPlayerCommands(bool on) const {
    // The control switch belongs to the player alone, so for other receivers this does nothing.
    if (isPlayer() && theSimGameEventHandler) theSimGameEventHandler->setPlayerHasControl(on);
}

bool AircraftRefuelingComponent::inPreContactWindow(const Vec3& o) {
    // The box lies behind and below the boom tip, its limits included: an offset of (0, -20, -10)
    // is inside, (0, 1, -10) is outside.
    return o.y >= -45.0f && o.y <= 0.0f && o.z >= -30.0f && o.z <= 0.0f && std::fabs(o.x) <= 15.0f;
}

// False means that nothing should be drawn; out may be partly filled by then, since points are
// stored as they are projected.
bool AircraftRefuelingComponent::guidance(const Pose& tanker, const Vec3& boomTip, const Vec3& eye, Projector project,
                                          Guidance& out) {
    constexpr float kLaneLength = 45.0f, kLaneHalfWidth = 15.0f, kDegrees = 57.29578f, kAheadOfEye = 5.0f;
    const Vec3 tip = tanker.position + CockpitPage::bodyToWorld(tanker.angles, boomTip);
    // Only the part of the lane ahead of the eye can be seen: it shortens as the receiver closes
    // and goes once he is within a few metres of the tip (the director lights take over).
    const Vec3 forward = CockpitPage::bodyToWorld(tanker.angles, Vec3(0.0f, 1.0f, 0.0f));
    const Vec3 fromTip = eye - tip;
    // This is the eye's distance behind the tip along the tanker's nose line; sideways and
    // vertical offsets do not count.
    const float eyeBehind = -(fromTip.x * forward.x + fromTip.y * forward.y + fromTip.z * forward.z);
    // An eye 30 behind the tip leaves a lane of 25, and from 50 on it has the full 45. Closer than
    // 10 there is no lane.
    const float length = std::min(kLaneLength, eyeBehind - kAheadOfEye);
    if (length < kAheadOfEye) return false;
    for (int i = 0; i < 6; ++i) {
        // Point 0 is the far end and point 5 the tip: a lane of 25 has points at 25, 20, 15, 10, 5
        // and 0 behind.
        const float behind = length * float(5 - i) / 5.0f;
        const Vec3 at = tip + CockpitPage::bodyToWorld(tanker.angles, Vec3(0.0f, -behind, 0.0f));
        // The lane is a funnel, narrowing from a half-width of 15 at its full length to the local
        // contact distance at the tip.
        const float half = kLocalContact + (kLaneHalfWidth - kLocalContact) * behind / kLaneLength;
        int32_t x = 0, y = 0;
        if (!project(at, x, y)) return false;
        // The vertical screen coordinate is stored first, unlike in the mark below.
        out.points[i][0] = float(y);
        out.points[i][1] = float(x);
        // The half-width is kept as the angle it fills at the eye, in degrees; the floor of 1
        // limits it close up.
        out.points[i][2] = std::atan2(half, std::max((at - eye).length(), 1.0f)) * kDegrees;
    }
    if (!project(tip, out.markX, out.markY)) return false;
    out.markAngles[0] = -out.points[5][2];
    out.markAngles[1] = out.points[5][2];
    return true;
}

void AircraftRefuelingComponent::cancelEvents() {
    cancelCockpitEvent(_checkEvent);
    cancelCockpitEvent(_messagesEvent);
}

void AircraftRefuelingComponent::command(int id, int value, int relayed) {
    MCockpit* c = _owner ? _owner->cockpit() : nullptr;
    if (!c) return;
    GameEventPayload p;
    p.word0 = value;
    c->handleCommand(id, &p, relayed);
}

void AircraftRefuelingComponent::fly(int number, const Vec3& point) {
    MBrain* brain = _owner ? _owner->brain() : nullptr;
    if (!brain) return;
    // Only the position matters to the callers, so the angles stay at their defaults.
    const Pose pose(point, EulerAngles());
    brain->flightCommand(number, tanker(), &pose);
    brain->markClassUsed(kManoeuvreClass);
}

void AircraftRefuelingComponent::setStickSensitivity(float factor) {
    MMotion* m = _owner ? _owner->motion() : nullptr;
    if (AircraftControls* controls = m ? m->aircraftControls() : nullptr) controls->setStickSensitivity(factor);
}

bool AircraftRefuelingComponent::requestRefueling() {
    // A request during a refuelling is refused, which keeps the present tanker and its stage.
    if (_stage != 0 || !_owner) return false;
    MissionSoundsManager& radio = MissionSoundsManager::instance();
    radio.playTankerMessage(nullptr, _owner, 3);
    CEntity* t = theFormationsManager ? findNearestInList(theFormationsManager->getTankers(), _owner) : nullptr;
    if (!t || !t->descriptor()) {
        radio.playTankerMessage(nullptr, _owner, 0);
        return false;
    }
    radio.playTankerMessage(t, _owner, 4);
    // The identity must be stored before changeStage, which gives up at once when it finds no
    // tanker.
    _tanker = t->descriptor()->id;
    // A tanker without net control counts as local. The answer decides which contact distance the
    // later checks use.
    _tankerLocal = !t->netControl() || t->netControl()->isLocal() ? 1 : 0;
    listen(RefuelingNotice::kToReceiver);
    if (MMotion* m = _owner->motion()) {
        MotionInput in;
        in.type = kRefuelModeInput;
        in.state = 1;
        in.value = 1.0f;
        in.setTime(SimTime(now()));
        m->handleMotionInput(in);
    }
    // Cleared for each request, so the close-call message can play once in each refuelling.
    _closeCall = 0;
    changeStage(1, Vec3());
    // A pilot who asks with the autopilot flying has nobody flying the join: the autopilot
    // passed the pre-contact window at its own speed, or never came near it. Its refuelling
    // mode takes him there from wherever he is; a pilot flying by hand keeps his stick until
    // the window, and a stick moved past its dead band takes the autopilot off as ever.
    if (MCockpit* c = _owner->cockpit(); c && !brainControlled() && c->autopilotMode() != 0 && c->autopilotMode() != 3)
        command(16, 0, 1);
    if (isPlayer()) setStickSensitivity(0.6f);
    return true;
}

void AircraftRefuelingComponent::stop() {
    // Taken before the stage is cleared, as the autopilot test at the end needs to know whether a
    // refuelling was running.
    const bool underWay = _stage != 0;
    if (_owner && _owner->motion()) {
        MotionInput in;
        in.type = kRefuelModeInput;
        in.setTime(SimTime(now()));
        _owner->motion()->handleMotionInput(in);
    }
    changeStage(0, Vec3());
    // changeStage returns without storing a stage when the tanker is gone or the receiver is
    // destroyed, so the 0 is set here as well.
    _stage = 0;
    // Stopped short of the break-away (the toggle, a malfunction, the mission's end): the
    // player's flight commands would otherwise stay cut off.
    if (_preContact) setPlayerCommands(true);
    _preContact = 0;
    setStickSensitivity(1.0f);
    // Stopped before the break-away (which takes the autopilot off itself), the refuelling
    // formation would go on chasing a tanker that serves nobody.
    MCockpit* c = _owner ? _owner->cockpit() : nullptr;
    if (underWay && c && c->autopilotMode() == 3) command(16, 0, 1);
}

// Does the actions of a stage, then stores it. False means that the stage was refused, for want of
// a tanker or of a receiver that can still fly.
bool AircraftRefuelingComponent::changeStage(int stage, const Vec3& point) {
    CEntity* t = tanker();
    if (!t) return false;
    // Each stage starts without periodic events and schedules those it needs. This comes before
    // the receiver's tests, so a destroyed one stops checking too.
    cancelEvents();
    const MStatus* s = _owner ? _owner->status() : nullptr;
    if (!s || s->lifeStatus() == MStatus::DESTROYED || s->lifeStatus() == MStatus::KILLED ||
        s->controlStatus() == MStatus::UNCONTROLLED)
        return false;
    // If this call takes number 5 and a notice posted below is answered at once, the inner call
    // takes 6. The outer one then sees 5 against 6 and does not overwrite the newer stage.
    const int changes = ++_changes;
    MissionSoundsManager& radio = MissionSoundsManager::instance();
    const double t0 = now();
    switch (stage) {
    case 1:
        // A brain-controlled receiver reports to the tanker at once. Otherwise the checks start
        // after 5 s and the messages after 3 s, and the report waits for the distance.
        if (brainControlled()) {
            post(RefuelingNotice::kToTanker, 2, _owner, t, _owner, Vec3());
        } else {
            _checkEvent = scheduleCockpitEvent(new RefuelingCheckEvent(this, RefuelingCheckEvent::ReceiverCheck), t0 + 5.0, 5.0);
            _messagesEvent =
                scheduleCockpitEvent(new RefuelingCheckEvent(this, RefuelingCheckEvent::ReceiverMessages), t0 + 3.0, 30.0);
        }
        break;
    case 2:
        if (brainControlled()) fly(31, point);
        radio.playTankerMessage(t, _owner, 7);
        break;
    case 3:
        // The check from stage 1 was cancelled on entry, so stage 3 needs its own.
        _checkEvent = scheduleCockpitEvent(new RefuelingCheckEvent(this, RefuelingCheckEvent::ReceiverCheck), t0 + 5.0, 5.0);
        if (brainControlled()) fly(30, Vec3());
        break;
    case 4: radio.playTankerMessage(t, _owner, 8); break;
    case 5: radio.playTankerMessage(t, _owner, 9); break;
    case 7: radio.playTankerMessage(t, _owner, 10); break;
    case 8: radio.playTankerMessage(t, _owner, 12); break;
    case 10: {
        MCockpit* c = _owner->cockpit();
        if (c && (_preContact || c->autopilotMode() != 0)) {
            setPlayerCommands(true);
            command(16, 0, 0);
            if (c->warningLights().isOn(MCockpit::kSpeedBrakeLight)) command(17, 0, 1);
            // Cleared before the toggle below, so that stop does not hand back the player's
            // control a second time.
            _preContact = 0;
        }
        // A player who has already chosen another view keeps it.
        if (isPlayer() && theCameraManager && theCameraManager->getCameraType(0) == kRefuelCamera)
            theCameraManager->switchCamera(theCameraManager->getLastCockpitViewType(), _owner, t0, 0, 0, true);
        if (brainControlled()) fly(31, point);
        // The toggle's stop returns the stage to 0; stage 10 itself is never stored.
        command(113, 0, 1);
        return true;
    }
    default: break;
    }
    // A notice answered within this call has already moved the stage on.
    if (changes == _changes) {
        setStageValue(stage);
        char own[20] = {}, named[20] = {};
        _owner->descriptor()->copyName(own, sizeof own);
        if (t->descriptor()) t->descriptor()->copyName(named, sizeof named);
        plat::log::info("refuel %s: stage %d, tanker %s", own, stage, named);
    }
    return true;
}

void AircraftRefuelingComponent::onRefuelingEvent(const RefuelingNotice& n) {
    // In a running multiplayer game only the machine that owns the receiver acts on the notice;
    // the others ignore it.
    if (gameRunning() && _owner && _owner->netControl() && !_owner->netControl()->isLocal()) return;
    changeStage(n.stage, n.point);
}

void AircraftRefuelingComponent::periodicMessage() {
    if (CEntity* t = tanker()) MissionSoundsManager::instance().playTankerMessage(t, _owner, 6);
}

// The boom tip's offset is turned from the tanker's axes into the world and added to its position.
// Without a tanker or its motion, the result is a default vector.
Vec3 AircraftRefuelingComponent::contactPoint() const {
    CEntity* t = tanker();
    if (!t || !t->motion()) return Vec3();
    const Pose pose = t->motion()->getLocation(SimTime(now()));
    return pose.position + CockpitPage::bodyToWorld(pose.angles, TankerRefuelingComponent::boomTipOffset(t));
}

// False means that the tanker, the receiver or the motion of either is missing; stages with
// nothing to check still give true.
bool AircraftRefuelingComponent::checkRefuelingStage() {
    CEntity* t = tanker();
    if (!t || !t->motion() || !_owner || !_owner->motion()) return false;
    const SimTime st(now());
    const float d = (t->motion()->getPosition(st) - _owner->motion()->getPosition(st)).length();
    MCockpit* c = _owner->cockpit();
    if (_stage == 1) {
        const bool locked = c && c->lockedTargetEntity() == t;
        // A lock on this very tanker has a distance limit of its own. The stage is not changed
        // here, so the notice goes out again at each check until the tanker's answer moves it on.
        if (d < kProceedDistance || (locked && d < kLockedProceedDistance))
            post(RefuelingNotice::kToTanker, 2, _owner, t, _owner, Vec3());
        return true;
    }
    if (_stage != 3) return true;
    const float contact = _tankerLocal ? kLocalContact : kRemoteContact;
    Vec3 offset = TankerRefuelingComponent::receiverOffset(t, _owner);
    // Contact is only reported here; stage 4 comes when it is sent back as a notice.
    if (offset.length() < contact) post(RefuelingNotice::kToTanker, 4, _owner, t, _owner, Vec3());
    if (inPreContactWindow(offset)) {
        // The first check inside the window does this once; the flag then holds until the
        // break-away or a stop.
        if (!_preContact) {
            // The autopilot flies the refuelling formation: the player's stick and throttle
            // commands wait until the break-away.
            setPlayerCommands(false);
            MissionSoundsManager::instance().playTankerMessage(t, _owner, 15);
            if (c && c->autopilotMode() != 3) command(16, 0, 1);
            _preContact = 1;
        }
        // This stands outside the once-only part, so a player who leaves the refuelling camera
        // inside the window is brought back at the next check.
        if (isPlayer() && theCameraManager && theCameraManager->getCameraType(0) != kRefuelCamera)
            theCameraManager->switchCamera(kRefuelCamera, CameraTargets(_owner, t), now(), 0, 0, true);
    }
    offset = TankerRefuelingComponent::receiverOffset(t, _owner);
    if (!_closeCall && offset.length() < kCloseCall) {
        MissionSoundsManager::instance().playTankerMessage(t, _owner, 14);
        _closeCall = 1;
    }
    // Directions are given to the player alone, and cease within the contact distance.
    if (offset.length() > contact && isPlayer()) MissionSoundsManager::instance().playBoomerDirections(offset, t);
    return true;
}
