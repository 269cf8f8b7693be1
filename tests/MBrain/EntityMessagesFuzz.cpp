// Fuzz target: bytes as an entity message of kinds 28..36 reaching the network control of a
// wingman, a truck with scripts, or an entity of an unknown id, from any sender.
//   byte 0: the kind (28 + byte % 9); byte 1: the sender (0..31); byte 2: the addressee (low
//   two bits) and whether the body is aimed at it (bit 2: the header and its packed id are
//   written first, so the body's other fields reach the checks); the rest: the body's bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MBrain/TriggerScriptCommands.h"
#include "MStatus/MStatus.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "tests/support/RunningMission.h"

namespace {
struct Fixture {
    Fixture() {
        runningMission();
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setPlayerSide(2, 1);
        wingman = std::make_unique<ControlledAircraft>(EntityId(28, 1));
        truck = std::make_unique<ArmedObject>(EntityId(6, 2));
        for (CEntity* e : {wingman.get(), truck.get()}) {
            e->descriptor()->side = 1;
            e->status()->setLifeStatus(MStatus::ALIVE);
            e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        }
        for (int n = 1; n <= 3; ++n) {
            auto* m = new DontMoveCommand;
            m->setEntryNumber(n);
            m->setDuration(n == 3 ? -1.0 : 0.0);
            m->setNextEntry(n + 1);
            truck->scenarioSensor()->motionScript().addEntry(n, m);
            auto* t = new WaitCommand;
            t->setEntryNumber(n);
            t->setDuration(1.0);
            t->setNextEntry(n == 3 ? 1 : n + 1);
            truck->scenarioSensor()->triggerScript().addEntry(n, t);
        }
        truck->netControl()->giveRemoteControl(1);
    }
    std::unique_ptr<CEntity> wingman, truck;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    if (size < 3) return 0;
    const int kind = 28 + data[0] % 9;
    const int sender = data[1] & 31;
    CEntity* addressee = (data[2] & 1) ? f.truck.get() : f.wingman.get();
    BitPackBuffer buffer;
    buffer.rewind();
    size_t i = 3;
    if (data[2] & 4) {
        buffer.writeInt5(uint32_t(sender)).writeBool(0).writeInt6(uint32_t(kind));
        buffer.writeInt32((data[2] & 2) ? addressee->descriptor()->id.packed() : EntityId(28, 77).packed());
    }
    for (; i < size && buffer.position() + 8 <= BitPackBuffer::kBits; ++i) buffer.writeInt(data[i], 8);
    buffer.rewind();
    addressee->netControl()->handleMessage(buffer, kind, sender);
    // The simulation goes on with whatever the message changed.
    runDisplayFrames(*theSimGameEventHandler, 2);
    // A message that destroyed the entity is undone for the next input.
    for (CEntity* e : {f.wingman.get(), f.truck.get()}) {
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    return 0;
}
