/*
 * Replays on this machine the firing and the burst of a weapon that another machine drives.
 * handleMessage lets the base class answer first, then takes the fire and launch messages, acting
 * on them once the weapon id and the sender have been checked. remoteFire starts the flight from
 * the launcher as it stands here, and remoteLaunch ends it where that flight has come to.
 * giveRemoteControl settles whether the motion follows recorded states or computes its own path.
 */
#include "multiplayer/WeaponNetControl.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/CockpitPage.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/Sms.h"
#include "MCockpit/StoresList.h"
#include "MCockpit/WeaponStation.h"
#include "MMotion/MMotion.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/WeaponMessages.h"

namespace {
double simNow() { return theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0; }
}  // namespace

// Within a constructor the virtual call runs this class's version, so the weapon's rule replaces
// the slaving the base has just set.
WeaponNetControl::WeaponNetControl(CEntity* weapon) : EntityNetControl(weapon) {
    // The base hand-over slaves the motion; a weapon's rule is its own.
    if (!_local) giveRemoteControl(_controller);
}

// True means the message is used up, which covers an unreadable one, one for another weapon and
// one refused for its sender. A kind that neither the base nor this class takes gives false.
bool WeaponNetControl::handleMessage(BitPackBuffer& stream, int kind, int sender) {
    if (EntityNetControl::handleMessage(stream, kind, sender)) return true;
    const uint32_t own = packedIdOf(_owner);
    if (kind == WeaponFireMessage::kKind) {
        WeaponFireMessage m;
        if (!m.read(stream) || m.weaponId() != own) return true;
        if (!sentByDriverOf(_owner, sender)) {
            refuse(kind, sender);
            return true;
        }
        remoteFire(m.targetId(), Vec3(m.x(), m.y(), m.z()));
        return true;
    }
    if (kind == WeaponLaunchMessage::kKind) {
        WeaponLaunchMessage m;
        if (!m.read(stream) || m.entityId() != own) return true;
        if (!sentByDriverOf(_owner, sender)) {
            refuse(kind, sender);
            return true;
        }
        remoteLaunch();
        return true;
    }
    return false;
}

void WeaponNetControl::giveRemoteControl(int address) {
    // Set before the motion is looked for, so an owner without one still counts as remote.
    _controller = address;
    _local = false;
    MMotion* motion = _owner ? _owner->motion() : nullptr;
    if (!motion) return;
    MWeapon* weapon = _owner->asWeapon();
    const bool replaying = theSimGameEventHandler && theSimGameEventHandler->playingBack();
    motion->setSlaveMode(replaying && weapon && weapon->subtype() != kGunSubtype);
}

bool WeaponNetControl::remoteFire(uint32_t target, const Vec3& position) {
    MWeapon* weapon = _owner ? _owner->asWeapon() : nullptr;
    const EntityDescriptor* d = _owner ? _owner->descriptor() : nullptr;
    if (!weapon || !d) return false;
    if (target && !EntityRegistry::findByPackedId(target)) target = 0;
    const double t = simNow();
    CEntity* launcher = EntityRegistry::findById(d->id.parentId());
    if (!launcher || !launcher->motion()) return false;
    Pose launch = launcher->motion()->getLocation(SimTime(t));
    const Vec3 velocity = launcher->motion()->getVelocity(SimTime(t));
    WeaponStation* station = nullptr;
    if (MCockpit* cockpit = launcher->cockpit()) {
        StoresList& stores = cockpit->getSms()->storesList();
        int index = -1;
        const Vec3 offset = stores.findStationOf(d->id, index);
        // A negative index means no station holds the weapon: the shot then leaves from the
        // launcher's own position and nothing is consumed.
        if (index >= 0) {
            // The offset is in the launcher's body axes, so it must be turned by the launch angles
            // before it is added to a world position.
            launch.position += CockpitPage::bodyToWorld(launch.angles, offset);
            station = stores.station(index);
        }
    }
    // Where the sender's weapon was, level; the flight itself starts from the launcher's station.
    Pose start;
    start.position = position;
    weapon->setStartPose(start, t);
    weapon->fire(t, launch, velocity, 0, 1);
    if (station) station->consume();
    return true;
}

bool WeaponNetControl::remoteLaunch() {
    MWeapon* weapon = _owner ? _owner->asWeapon() : nullptr;
    if (!weapon) return false;
    const double t = simNow();
    // Where this copy's own flight has taken it; forced, since a copy never bursts of itself
    // (the damage stays the driver's).
    const Pose at = weapon->motion() ? weapon->motion()->getLocation(SimTime(t)) : weapon->pose();
    weapon->explode(t, at, 1, 0);
    return true;
}
