/*
 * Runs the tanker's side of aerial refuelling as a numbered stage and a queue of receivers. A
 * request enters through onRefuelingEvent or applyRemoteStage; addReceiver queues it and, when the
 * tanker is idle, beginService schedules a timed check. checkStage decides from distance, fuel and
 * time when to go on, and changeStage stores the stage and notifies the receiver. Fuel flows in
 * stage 6; stage 10 sends the receiver away, after which the next one starts at stage 2 or the
 * service ends.
 */
#include "MCockpit/TankerRefuelingComponent.h"

#include <tuple>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "CEntity/EntityVisualSettings.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/CockpitPage.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/MultiplayerPlayers.h"
#include "flightmodel/AircraftControls.h"
#include "kernel/EntityDescriptor.h"

namespace {
constexpr int kRefuelPointNode = 128;
constexpr int kBoomTipNode = 129;
constexpr int kFuelInput = 26;

bool gameRunning() { return isMultiplayerSession() && isMultiplayerGameActive(); }

Vec3 modelNode(CEntity* e, int code) {
    const EntityVisualSettings* vs = e ? e->visualSettings() : nullptr;
    return vs ? vs->subPartPosition(code) : Vec3();
}
}  // namespace

// Compares the four id fields in turn. This order, not the time of asking, decides who stands
// first in the queue and is served.
bool TankerRefuelingComponent::IdOrder::operator()(const EntityId& a, const EntityId& b) const {
    return std::tie(a.objectType, a.sequence, a.parentType, a.parentSequence) <
           std::tie(b.objectType, b.sequence, b.parentType, b.parentSequence);
}

// The check event holds a pointer to this component, so it must not outlive it.
TankerRefuelingComponent::~TankerRefuelingComponent() { cancelCockpitEvent(_checkEvent); }

void TankerRefuelingComponent::init() { listen(RefuelingNotice::kToTanker); }

Vec3 TankerRefuelingComponent::boomTipOffset(CEntity* tanker) { return modelNode(tanker, kBoomTipNode); }

Vec3 TankerRefuelingComponent::receiverOffset(CEntity* tanker, CEntity* receiver) {
    if (!tanker || !receiver || !tanker->motion() || !receiver->motion()) return Vec3();
    AircraftControls* controls = tanker->motion()->aircraftControls();
    if (!controls) return Vec3();
    const SimTime t(cockpitNow());
    const Pose r = receiver->motion()->getLocation(t);
    // The receiver's refuelling point goes to world axes and then into the tanker's body axes,
    // where the boom tip can be subtracted. Both aircraft are read at the same time t.
    const Vec3 point = r.position + CockpitPage::bodyToWorld(r.angles, modelNode(receiver, kRefuelPointNode));
    Vec3 body;
    controls->worldToBody(point - tanker->motion()->getPosition(t), body);
    return body - boomTipOffset(tanker);
}

// Lamps 91..95 divide z from high to low, 96..100 divide y from low to high. With positive limits
// an offset of 0 lights 93 and 98. The comparisons are strict, so a value exactly on a limit
// lights no lamp of its row.
bool TankerRefuelingComponent::directorLightFor(int id, const Vec3& o) {
    const float A = kDirectorA, B = kDirectorB;
    switch (id) {
    case 91: return o.z > B;
    case 92: return A < o.z && o.z < B;
    case 93: return -A < o.z && o.z < A;
    case 94: return -B < o.z && o.z < -A;
    case 95: return o.z < -B;
    case 96: return o.y < -B;
    case 97: return -B < o.y && o.y < -A;
    case 98: return -A < o.y && o.y < A;
    case 99: return A < o.y && o.y < B;
    case 100: return o.y > B;
    default: return false;
    }
}

bool TankerRefuelingComponent::directorLight(int id) const { return _stage == 3 && directorLightFor(id, _offset); }

CEntity* TankerRefuelingComponent::currentReceiver() const {
    return _queue.empty() ? nullptr : EntityRegistry::findById(*_queue.begin());
}

// Place k, counted from 0, lies k + 1 steps out along x and minus y: the third receiver gets 3
// steps and -3 steps. An id that is not queued gets the place after the last.
Vec3 TankerRefuelingComponent::waitingStation(const EntityId& receiver) const {
    int k = 0;
    for (const EntityId& id : _queue) {
        if (id == receiver) break;
        ++k;
    }
    const float step = kStationStep * float(k + 1);
    return Vec3(step, -step, 0.0f);
}

// Each call goes one step further along minus x and minus y; a coordinate that falls below the
// limit starts again at one step.
void TankerRefuelingComponent::moveBreakAway() {
    _breakAway.x -= kStationStep;
    _breakAway.y -= kStationStep;
    if (_breakAway.x < kBreakAwayLimit) _breakAway.x = -kStationStep;
    if (_breakAway.y < kBreakAwayLimit) _breakAway.y = -kStationStep;
}

void TankerRefuelingComponent::command(int id, int value) {
    MCockpit* c = _owner ? _owner->cockpit() : nullptr;
    if (!c) return;
    GameEventPayload p;
    p.word0 = value;
    c->handleCommand(id, &p, 1);
}

void TankerRefuelingComponent::onRefuelingEvent(const RefuelingNotice& n) {
    if (gameRunning() && _owner && _owner->netControl() && !_owner->netControl()->isLocal()) return;
    if (n.stage == 2)
        addReceiver(EntityRegistry::findById(n.receiver));
    else if (n.stage == 3 || n.stage == 4)
        changeStage(n.stage, Vec3());
}

bool TankerRefuelingComponent::applyRemoteStage(int stage, CEntity* receiver, int senderPlayer) {
    // Only the remote copy of a tanker owned by the peer that sent the stage: a local tanker,
    // or another peer's, is not steered from outside.
    if (!_owner || !_owner->descriptor() || !_owner->netControl() || _owner->netControl()->isLocal()) return false;
    MultiplayerPlayers* mp = multiplayerPlayers();
    if (!mp || senderPlayer < 1 ||
        mp->getPlayerOfEntity(_owner->descriptor()->id.packed()) != senderPlayer)
        return false;
    if (stage == 2 && receiver) {
        addReceiver(receiver);
        return true;
    }
    if (stage == 3 || stage == 4) return changeStage(stage, Vec3());
    return false;
}

void TankerRefuelingComponent::addReceiver(CEntity* receiver) {
    if (!receiver || !receiver->descriptor()) return;
    // Insert before asking for the waiting place, which is counted from the queue. With no service
    // running, beginService sends the notice instead.
    _queue.insert(receiver->descriptor()->id);
    if (_stage != 0)
        post(RefuelingNotice::kToReceiver, 2, _owner, receiver, nullptr, waitingStation(receiver->descriptor()->id));
    else
        beginService();
}

void TankerRefuelingComponent::beginService() {
    changeStage(2, Vec3());
    // When the next receiver follows on, the check is still running, so the command is not
    // repeated and the breakaway point keeps its progress.
    if (_checkEvent) return;
    _checkEvent = scheduleCockpitEvent(new RefuelingCheckEvent(this, RefuelingCheckEvent::TankerCheck), now() + 1.0, 1.0);
    command(21, 1);
    _breakAway = Vec3();
}

void TankerRefuelingComponent::endService() {
    cancelCockpitEvent(_checkEvent);
    command(21, 0);
    setStageValue(0);
}

bool TankerRefuelingComponent::changeStage(int stage, const Vec3&) {
    // Receivers deleted meanwhile leave the queue.
    for (auto it = _queue.begin(); it != _queue.end();)
        it = EntityRegistry::findById(*it) ? std::next(it) : _queue.erase(it);
    // Taken before stage 10 removes it from the queue, so the departing receiver still gets the
    // notice at the end.
    CEntity* current = currentReceiver();
    Vec3 point;
    switch (stage) {
    case 2:
        if (current) point = waitingStation(current->descriptor()->id);
        break;
    case 3: _stage7Time = 0.0; break;
    case 5:
    case 7: _stage7Time = now(); break;
    case 10: {
        if (current) _queue.erase(current->descriptor()->id);
        std::vector<CEntity*> rest;
        for (const EntityId& id : _queue)
            if (CEntity* r = EntityRegistry::findById(id)) rest.push_back(r);
        // The others have moved up: the one that waited at 2 steps now gets 1.
        for (CEntity* r : rest) post(RefuelingNotice::kToReceiver, 2, _owner, r, nullptr, waitingStation(r->descriptor()->id));
        moveBreakAway();
        point = _breakAway;
        break;
    }
    default: break;
    }
    setStageValue(stage);
    if (current) post(RefuelingNotice::kToReceiver, stage, _owner, current, nullptr, point);
    return true;
}

bool TankerRefuelingComponent::checkStage(int stage) {
    CEntity* r = currentReceiver();
    if (stage != 10) {
        if (!r) {
            endService();
            return true;
        }
        if (r->status() && r->status()->lifeStatus() == MStatus::KILLED) return changeStage(10, Vec3());
    }
    const SimTime t(now());
    float d = 0.0f;
    if (r && r->motion() && _owner && _owner->motion())
        d = (r->motion()->getPosition(t) - _owner->motion()->getPosition(t)).length();
    switch (stage) {
    case 2:
        if (d < 1000.0f) changeStage(3, Vec3());
        break;
    // Stage 4 is not decided here but comes from a notice or a remote stage. This case refreshes
    // the offset the lamps use and falls back to stage 2 beyond 1000.
    case 3:
        _offset = receiverOffset(_owner, r);
        if (_offset.length() > 1000.0f) changeStage(2, Vec3());
        break;
    case 4: changeStage(5, Vec3()); break;
    case 5: changeStage(6, Vec3()); break;
    case 6: {
        MCockpit* c = r->cockpit();
        const float fuel = c ? c->engine().getCachedLevel() : 0.0f;
        // With a step of 10 and 4 missing, 4 is transferred and the stage ends. With exactly 10
        // missing the full step goes over, and the next check, finding 0 missing, ends it. The
        // motion input carries the new total, not the amount added.
        const float missing = c ? c->engine().capacity() - fuel : 0.0f;
        float transfer = kTransferStep;
        bool finished = false;
        if (missing < 0.0f)
            transfer = 0.0f, finished = true;
        else if (missing < kTransferStep)
            transfer = missing, finished = true;
        if (r->motion()) {
            MotionInput in;
            in.type = kFuelInput;
            in.value = fuel + transfer;
            in.setTime(t);
            r->motion()->handleMotionInput(in);
        }
        if (finished) changeStage(7, Vec3());
        break;
    }
    case 7: changeStage(8, Vec3()); break;
    case 8: changeStage(9, Vec3()); break;
    case 9:
        // Measured from the entry into stage 7, so stage 8 counts towards the wait.
        if (now() - _stage7Time > 6.0) changeStage(10, Vec3());
        break;
    case 10:
        if (!_queue.empty())
            beginService();
        else
            endService();
        break;
    default: break;
    }
    return true;
}

// Each queued receiver that still exists is sent away with its own breakaway point. The notices
// bypass changeStage, which would hand new waiting places to the rest, and they are posted from a
// copy so that the loop does not depend on _queue.
void TankerRefuelingComponent::stop() {
    std::vector<CEntity*> all;
    for (const EntityId& id : _queue)
        if (CEntity* r = EntityRegistry::findById(id)) all.push_back(r);
    for (CEntity* r : all) {
        moveBreakAway();
        post(RefuelingNotice::kToReceiver, 10, _owner, r, nullptr, _breakAway);
    }
    _queue.clear();
    endService();
}
