// MBrain: the player's commands to the wingmen of his flight, and the sharing of air targets
// within a flight.
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MBrain/WingmanCmdEvent.h"
#include "MBrain/WingmanNegativeReplyEvent.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/TargetTracker.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/NetMessage.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "multiplayer/EntityMessages.h"
#include "SimUnit/MultiplayerSession.h"

namespace {
enum WingmanCommand {
    kProtectMe = 1,
    kEngageDesignated = 3,
    kEngageAny = 4,
    kLaseMyTarget = 15,
    kEngageLaserTarget = 19,
};
constexpr int kOnGroundParameter = 27;
constexpr float kProtectRange = 27810.0f;
constexpr float kSearchRadius = 18540.0f;
constexpr double kNegativeReplyDelay = 3.0;
constexpr int kLastLeadingSlot = 3;
constexpr int kControlledAircraft = 28;

// Without an event handler the time reads 0, so position and parameter queries still get a valid
// argument.
double now() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }

// Side and type read 0 for a null entity or one without a descriptor, which lets callers pass a
// failed lookup straight in.
int sideOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->side : 0; }
int typeOf(const CEntity* e) { return e && e->descriptor() ? e->descriptor()->id.objectType : 0; }
bool living(const CEntity* e) { return e && Formation::isAliveAndControlled(e); }

Vec3 positionOf(CEntity* e) { return e && e->motion() ? e->motion()->getPosition(SimTime(now())) : Vec3(); }

// The squared distance, so limits must be squared before comparing. It is worked in double because
// squares such as 27810 * 27810 = 773396100 need more digits than a float holds.
double distance2(const Vec3& a, const Vec3& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// An entity without a motion counts as not on the ground.
bool onGround(CEntity* e) {
    return e && e->motion() && e->motion()->getParameter(kOnGroundParameter, SimTime(now())) != 0.0f;
}

// An entity without net control counts as controlled here. When this is false, netControl() is
// therefore known to be non-null, and the message sending in issueWingmanCommand relies on that.
bool controlledHere(const CEntity* e) { return !e || !e->netControl() || e->netControl()->isLocal(); }

// The manager's answer is final when there is a manager, even if it is null; the descriptor's
// membership is consulted only without one.
Formation* formationOf(const CEntity* e) {
    if (theFormationsManager) return theFormationsManager->getFormationOf(e);
    return e && e->descriptor() && e->descriptor()->formation ? e->descriptor()->formation->formation : nullptr;
}

const FormationMembership* membershipOf(const CEntity* e) {
    return e && e->descriptor() ? e->descriptor()->formation : nullptr;
}

bool isSearchType(int type) {
    switch (type) {
    case 1: case 2: case 3: case 5: case 6: case 8: case 9: case 10: case 11: case 13: case 15: case 16: case 28:
    case 29: case 30:
        return true;
    default:
        return false;
    }
}

// The walk of the search: every indexed entity near the centre, kept once, nearest first wins.
class NearestCandidate : public SimObjectVisitor {
public:
    template <class Accept>
    NearestCandidate(const Vec3& centre, Accept accept) : _centre(centre), _accept(std::move(accept)) {}
    void start() override {}
    void add(CEntity* e) override {
        // Skips only an immediate repeat. A later repeat of the winner does no harm, since its
        // distance is not below the best.
        if (!e || e == _last) return;
        _last = e;
        // The distance first: one no nearer than the best so far cannot win, whatever the
        // tests of its side, formation and type would say, and most of a crowd is not.
        const double d = distance2(positionOf(e), _centre);
        if (d >= _best || !_accept(e)) return;
        _best = d;
        _winner = e;
    }
    CEntity* winner() const { return _winner; }

private:
    Vec3 _centre;
    std::function<bool(CEntity*)> _accept;
    CEntity* _winner = nullptr;
    CEntity* _last = nullptr;
    // Starting at the squared search radius makes the distance test a range limit too: a candidate
    // at 18540 or beyond never wins, whatever the index hands over.
    double _best = double(kSearchRadius) * kSearchRadius;
};
}  // namespace

bool MBrain::collectAddressees(std::vector<CEntity*>& list, int32_t kind) const {
    list.clear();
    const FormationMembership* own = membershipOf(_owner);
    Formation* f = formationOf(_owner);
    if (!own || !f) return false;
    int number = 1;
    // Only slots behind the commander's own are looked at, so a commander in slot 2 can address
    // slot 3 alone.
    for (int slot = own->originalSlot + 1; slot <= kLastLeadingSlot; ++slot) {
        CEntity* member = f->getMember(slot);
        if (!living(member)) continue;
        // Numbers count living members with the commander as 1, so a lost wingman moves the next
        // one up. With slot 1 dead, slot 2 becomes number 2 and is the first wingman.
        ++number;
        if (number == 2) {
            // The second pair falls back on the first wingman when no living member sits directly
            // behind him. With slots 1 to 3 alive, kind 3 gives slots 2 and 3; with only slot 1
            // alive it gives slot 1. The bound is tested first, so slot 4 is never asked for.
            const bool alone = slot + 1 > kLastLeadingSlot || !living(f->getMember(slot + 1));
            if (kind == 2 || kind == 5 || (kind == 3 && alone)) list.push_back(member);
        } else if (number <= 4 && (kind == 3 || kind == 5)) {
            list.push_back(member);
        }
    }
    return !list.empty();
}

void MBrain::issueWingmanCommand(int32_t command, int32_t kind) {
    MStatus* status = _owner ? _owner->status() : nullptr;
    if (!status || !status->isAliveAndControlled()) return;
    std::vector<CEntity*> addressees;
    if (!collectAddressees(addressees, kind)) return;
    const double t = now();
    // The timer holds back only the phrase. A command given too soon after the last is still
    // carried out, and the flag goes along with any negative reply.
    const bool spoken = _radioTimer.isDue(t);
    if (spoken) {
        WingmanCmdEvent phrase(command, addressees.front()->descriptor()->id, kind == 5, wingmanVoiceText(_owner));
        phrase.execute();
    }

    CEntity* target = nullptr;
    bool failed = false;
    MCockpit* cockpit = _owner->cockpit();
    const int ownSide = sideOf(_owner);
    switch (command) {
    case kProtectMe: {
        target = cockpit ? cockpit->targetTracker()->lockOn(1) : nullptr;
        const int type = typeOf(target);
        // The null test must come first. After it, the target fails when it is more than 27810
        // away, when the side test matches it to the commander's side, or when its type is not one
        // of the three accepted.
        failed = !target || distance2(positionOf(target), positionOf(_owner)) > double(kProtectRange) * kProtectRange ||
                 isSameIdAndNotSuspended(ownSide, sideOf(target)) || (type != 2 && type != 3 && type != kControlledAircraft);
        break;
    }
    case kEngageDesignated:
    case kLaseMyTarget:
    case kEngageLaserTarget: {
        const EntityId locked = cockpit ? cockpit->getLockedTarget() : nullEntityId;
        target = locked.isNull() ? nullptr : EntityRegistry::findById(locked);
        failed = !target || isSameIdAndNotSuspended(ownSide, sideOf(target));
        break;
    }
    case kEngageAny:
        target = findTargetForWingmen(_owner);
        failed = !target || isSameIdAndNotSuspended(ownSide, sideOf(target));
        break;
    // Other commands need no target: they cannot fail here and are handed on with a null one.
    default:
        break;
    }
    // A failed choice reaches no wingman as a command; each addressee gets a reply scheduled
    // instead.
    if (failed) {
        for (CEntity* a : addressees) scheduleWingmanNegativeReply(spoken, t + kNegativeReplyDelay, a);
        return;
    }

    for (CEntity* a : addressees) {
        // A grounded wingman answers, and the flight behind it hears nothing.
        if (onGround(a)) {
            scheduleWingmanNegativeReply(spoken, t + kNegativeReplyDelay, a);
            return;
        }
        // The wingman flies on another machine, so his brain here is left alone. The command goes
        // to his controller, but only if a brain flies him, the commander is controlled here and
        // the router is ready; otherwise he is passed over and the loop goes on. A target id of 0
        // stands for none.
        if (isMultiplayerSession() && !controlledHere(a)) {
            const bool brainFlown = a->status() && a->status()->controlStatus() == MStatus::BRAIN_CONTROLLED;
            if (brainFlown && controlledHere(_owner) && netMessageRouterReady())
                sendNetMessage(new WingmanCommandMessage(a->descriptor()->id.packed(),
                                                         target && target->descriptor() ? target->descriptor()->id.packed() : 0,
                                                         command, a->netControl()->controller()));
            continue;
        }
        if (a->brain()) a->brain()->receiveWingmanCommand(command, target);
    }
}

void MBrain::receiveWingmanCommand(int32_t command, CEntity* target) {
    if (!_owner || (_owner->status() && _owner->status()->controlStatus() == MStatus::PLAYER_CONTROLLED)) return;
    if (onGround(_owner)) return;
    const bool aimed = command == kProtectMe || command == kEngageDesignated || command == kEngageAny || command == kLaseMyTarget;
    if (aimed && target) {
        // The order matters: the old track is withdrawn while target() still returns the old
        // target, then the new one is set and announced. The parameter hides the method, hence
        // this->.
        if (_fireControl) _fireControl->withdrawTrack(this->target());
        setTarget(target);
        if (_fireControl) _fireControl->announceTrack(target);
    }
    // Recorded for every command that gets this far, including one that came without a target or
    // leaves the target alone.
    _lastWingmanCommand = command;
}

CEntity* MBrain::findTargetForWingmen(CEntity* commander) {
    if (!commander || !commander->descriptor()) return nullptr;
    const EntityDescriptor* own = commander->descriptor();
    CEntity* locked = nullptr;
    if (commander->cockpit()) {
        const EntityId id = commander->cockpit()->getLockedTarget();
        locked = id.isNull() ? nullptr : EntityRegistry::findById(id);
    }
    Vec3 centre = positionOf(commander);
    if (locked) {
        if (!isOtherIdOrSuspended(own->side, sideOf(locked))) return nullptr;
        // For a locked aircraft in a formation the choice ends within that formation: the first
        // living member in slots 0 to 3 other than the locked one, or none. If that member is no
        // enemy the answer is null; neither later slots nor the area search are tried.
        Formation* lf = typeOf(locked) == kControlledAircraft ? formationOf(locked) : nullptr;
        if (lf) {
            for (int slot = 0; slot <= kLastLeadingSlot; ++slot) {
                CEntity* m = lf->getMember(slot);
                if (m && m != locked && living(m)) return own->isEnemyOf(m->descriptor()) ? m : nullptr;
            }
            return nullptr;
        }
        // Any other lock moves the search from the commander to the locked entity.
        centre = positionOf(locked);
    }
    if (!theSimObjectIndex) return nullptr;
    Formation* ownFormation = formationOf(commander);
    const int lockedType = typeOf(locked);
    NearestCandidate search(centre, [&](CEntity* e) {
        if (e == commander || !e->descriptor() || !e->status() || !living(e)) return false;
        if (formationOf(e) == ownFormation) return false;
        const int type = typeOf(e);
        if (!isSearchType(type)) return false;
        // With a lock, only entities of the same type and another side qualify, so the wingmen get
        // a neighbour of the locked one. Without a lock, any enemy of a searchable type does.
        if (locked) return type == lockedType && e != locked && isOtherIdOrSuspended(own->side, sideOf(e));
        return own->isEnemyOf(e->descriptor());
    });
    SphereRecord query;
    query.radius = kSearchRadius;
    query.worldCentre = centre;
    theSimObjectIndex->forEachMatching(query, search);
    CEntity* result = search.winner();
    // The lock case filters by side only, so the winner must still pass the enemy test. A winner
    // that fails it is not replaced by the next nearest.
    return result && own->isEnemyOf(result->descriptor()) ? result : nullptr;
}

void MBrain::sortAirTargets() {
    Formation* f = formationOf(_owner);
    CEntity* leader = f ? f->getLeader() : nullptr;
    // The leader himself never sorts, as his target is the one the others spread out from. Each
    // early return leaves the current target as it was.
    if (!leader || leader == _owner || !leader->brain()) return;
    CEntity* t = leader->brain()->target();
    if (!t) return;
    static const int kSlotTable[4][4] = {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 1, 2, 3}, {3, 2, 0, 1}};
    const FormationMembership* wm = membershipOf(_owner);
    const FormationMembership* tm = membershipOf(t);
    if (!wm || !tm) return;
    const int w = wm->reportedSlot, row = tm->reportedSlot;
    // The row is the slot of the leader's target, the column this wingman's slot. With the target
    // in slot 3, wingmen 1, 2 and 3 get slots 2, 0 and 1. A slot outside 0 to 3 on either side
    // skips the table, which has no such entry, and gives slot 0.
    int slot = row >= 0 && row <= 3 && w >= 0 && w <= 3 ? kSlotTable[row][w] : 0;
    Formation* tf = formationOf(t);
    if (!tf) return;
    const int n = tf->countAlive();
    if (n < 1) return;
    // Keeps the slot below the number of living members: slot 3 against two living becomes slot 1.
    // The check above for n < 1 keeps this from reaching -1.
    if (slot >= n) slot = n - 1;
    if (CEntity* member = tf->getMember(slot)) setTarget(member);
}
