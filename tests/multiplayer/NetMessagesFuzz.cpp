// Fuzz target: bytes as a received game message. Byte 0 is the sender (0..31); the rest, up to
// 128 bytes, go through the registry's private copy and are applied against a running mission
// with an aircraft of this machine, a copy and a weapon (under the truck) driven by player 2,
// so a fire and a burst from that player fly and burst it here; the same bytes also reach
// the simulation's handler (direct entity messages to the network controls) and every class's
// own reader, and the router (the multiplayer manager's own messages). Nothing may crash, and no
// decoded state may hold a NaN.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/EntityNetControl.h"
#include "CEntity/ObjectType.h"
#include "MStatus/MStatus.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/EntityStateMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "tests/multiplayer/NetTestSupport.h"
#include "tests/support/RunningMission.h"

namespace {
struct Fixture {
    Fixture() {
        runningMission();
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(true);
        theMultiplayerGameManager->setLocalPlayer(1);
        aircraft = std::make_unique<ControlledAircraft>(EntityId(28, 1));
        copy = std::make_unique<ControlledAircraft>(EntityId(28, 2));
        truck = std::make_unique<ArmedObject>(EntityId(6, 2));
        for (CEntity* e : {aircraft.get(), copy.get(), truck.get()}) {
            e->status()->setLifeStatus(MStatus::ALIVE);
            e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        }
        copy->netControl()->giveRemoteControl(2);
        truck->netControl()->giveRemoteControl(2);
        // Weapon (24, 1) under truck (6, 2): packed 0x60011802, the seeds' weapon.
        int32_t counter = 0;
        weapons.buildAndLaunch(truck->descriptor()->id, OT_HOMING_WEAPON, 570, "W", &counter, 1,
                               WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
        if (CEntity* w = weapons.at(0)) w->netControl()->giveRemoteControl(2);
        channels.setUnitSink([](void*, const uint8_t*, int, int) { return true; }, nullptr);
        router.setChannels(&channels);
    }
    std::unique_ptr<CEntity> aircraft, copy, truck;
    StationLauncherList weapons;
    PlayerChannelSet channels;
    NetMessageRouter router;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void checkFinite(CEntity* e) {
    if (!e) return;
    if (MWeapon* w = e->asWeapon()) {
        const Vec3& p = w->pose().position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
    }
    if (!e->status()) return;
    if (!std::isfinite(e->status()->damage())) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Fixture& f = fixture();
    const int sender = data[0] & 31;
    const int n = int(size - 1 > 128 ? 128 : size - 1);
    BitPackBuffer wire;
    wire.loadBytes(data + 1, n);
    wire.rewind();
    if (NetMessage* m = NetMessageRegistry::instance().decodeCopy(wire)) {
        m->setSender(sender);
        if (auto* s = dynamic_cast<EntityStateMessage*>(m))
            if (!std::isfinite(s->x()) || !std::isfinite(s->heading()) || !std::isfinite(s->time())) std::abort();
        m->apply();
    }
    BitPackBuffer again;
    again.loadBytes(data + 1, n);
    again.rewind();
    theSimGameEventHandler->handleSimMessage(again, sender);
    // Every class's own reader over the same bytes.
    const int id = NetMessage::peekMessageId(again);
    if (std::unique_ptr<NetMessage> m = net_test::messageFor(id < 0 ? 0 : id)) {
        BitPackBuffer b;
        b.loadBytes(data + 1, n);
        b.rewind();
        if (m->read(b)) {
            BitPackBuffer out;
            m->write(out);
            if (out.isBad() || out.byteLength() > BitPackBuffer::kBytes) std::abort();
        }
    }
    f.router.receive(data + 1, n, sender);
    for (CEntity* e : {f.aircraft.get(), f.copy.get(), f.truck.get(), f.weapons.at(0)}) checkFinite(e);
    return 0;
}
