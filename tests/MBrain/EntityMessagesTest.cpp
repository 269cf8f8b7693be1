/*
 * Tests the entity network messages on two levels: the bits of their bodies, and what an entity
 * does on receiving them. The first test writes each message to a bit buffer, reads it back and
 * compares both fields and bits. The others use a fixture with a running session, write a message
 * into a buffer, pass it to an entity's network control with a kind and a sender, and then look at
 * the entity's damage, orders or script. The sender number decides whether an order or a script
 * step takes effect.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/MBrain.h"
#include "MBrain/MotionScriptCommands.h"
#include "MBrain/ScenarioSensor.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "multiplayer/EntityMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetEntityEventMessage.h"
#include "multiplayer/StatusMessages.h"
#include "platform/time.h"

namespace {

// Also checks that the bits written match the size the message reports, so a field added to write
// but not to sizeInBits fails here.
std::vector<uint8_t> bytesOf(const NetMessage& m) {
    BitPackBuffer b;
    b.rewind();
    m.write(b);
    EXPECT_FALSE(b.isBad());
    EXPECT_EQ(b.position(), m.sizeInBits());
    return std::vector<uint8_t>(b.data(), b.data() + b.byteLength());
}

// Written, read into a fresh message, written again: the same bits.
template <class M>
M roundTrip(const M& sent, M received) {
    // Comparing the rewritten bytes also covers fields that a test does not read one by one. The
    // second rewind sets the buffer back to the first bit before reading.
    BitPackBuffer b;
    b.rewind();
    sent.write(b);
    b.rewind();
    EXPECT_TRUE(received.read(b));
    EXPECT_EQ(bytesOf(received), bytesOf(sent));
    return received;
}

TEST(EntityMessages, BodiesRoundTripBitForBit) {
    // Damage travels as a whole number of steps of 0.019569471, with the fraction dropped towards
    // zero. 1.0 is 51.1 steps and comes back as 51, or 0.998043; -0.5 is -25.5 steps and comes
    // back as -25.
    NetDamageMessage damage = roundTrip(NetDamageMessage(0x70010002u, 1.0f, 5, 0x70020000u), NetDamageMessage());
    EXPECT_EQ(damage.entity(), 0x70010002u);
    EXPECT_NEAR(damage.damage(), 0.998043f, 1e-6f);
    EXPECT_EQ(damage.level(), 5);
    EXPECT_EQ(damage.attacker(), 0x70020000u);
    EXPECT_NEAR(roundTrip(NetDamageMessage(1, -0.5f, 1, 0), NetDamageMessage()).damage(), -25 * 0.019569471f, 1e-6f);

    // Entry 65535 is the largest 16-bit number and must survive whole, while coordinates need only
    // come back to within one unit.
    ScenarioScriptMessage script =
        roundTrip(ScenarioScriptMessage(31, 0x18000003u, 1, 65535, 150000.0f, -1000.0f, 0.5f), ScenarioScriptMessage(31));
    EXPECT_EQ(script.entity(), 0x18000003u);
    EXPECT_EQ(script.step(), 1);
    EXPECT_EQ(script.entry(), 65535);
    EXPECT_NEAR(script.x(), 150000.0f, 1.0f);
    EXPECT_NEAR(script.y(), -1000.0f, 1.0f);
    EXPECT_NEAR(script.z(), 0.0f, 1.0f);
    // A message of one kind is not read as the other.
    BitPackBuffer b;
    b.rewind();
    script.write(b);
    b.rewind();
    EXPECT_FALSE(ScenarioScriptMessage(30).read(b));

    WingmanCommandMessage order = roundTrip(WingmanCommandMessage(7, 9, 19, 3), WingmanCommandMessage());
    EXPECT_EQ(order.addressee(), 7u);
    EXPECT_EQ(order.target(), 9u);
    EXPECT_EQ(order.command(), 19);

    // The entity hit comes first and the attacker second. Damage is given here as a step count
    // already, and the -3 cast to unsigned must come back negative.
    HitMessage gotHit = roundTrip(HitMessage(0x22u, 0x11u, true, uint32_t(-3), 2), HitMessage());
    EXPECT_EQ(gotHit.attacker(), 0x11u);
    EXPECT_EQ(gotHit.entity(), 0x22u);
    EXPECT_TRUE(gotHit.destroyed());
    EXPECT_NEAR(gotHit.damage(), -3 * 0.019569471f, 1e-6f);
    EXPECT_EQ(roundTrip(NetEntityEventMessage(34, 5, 6), NetEntityEventMessage(34, 0, 0)).value(), 5u);
    NetEntityEventMessage said = roundTrip(NetEntityEventMessage(36, 12, 6, 2), NetEntityEventMessage(36, 0, 0));
    EXPECT_EQ(said.value(), 12u);
    EXPECT_EQ(said.entity(), 6u);

    // A body cut short is refused.
    BitPackBuffer cut;
    cut.rewind();
    order.write(cut);
    // Two bytes fewer than were written leave too few bits for the last fields, so read must
    // return false and not accept a partly filled order.
    const int bytes = cut.byteLength() - 2;
    BitPackBuffer shortBuffer;
    shortBuffer.loadBytes(cut.data(), bytes);
    shortBuffer.rewind();
    EXPECT_FALSE(WingmanCommandMessage().read(shortBuffer));
}

// A hosted session in which this machine is player 1, player 2 is on side 1 and player 3 on side
// 2. The virtual clock is switched on before the session is made and off after it is deleted, so
// the session lives wholly on one clock.
struct NetControl : ::testing::Test {
    NetControl() {
        plat::time::useVirtualClock(true);
        session = new SimSession;
        theSimGameEventHandler->run();
        mp = theMultiplayerGameManager;
        mp->setInSession(true);
        mp->setHost(true);
        mp->setLocalPlayer(1);
        mp->setPlayerSide(2, 1);
        mp->setPlayerSide(3, 2);
    }
    ~NetControl() override {
        // The entities go first, while the session they were created in still exists.
        entities.clear();
        mp->setInSession(false);
        mp->setHost(false);
        delete session;
        plat::time::useVirtualClock(false);
    }
    // The fixture owns the entity, so the pointer is good until the test ends. Life and control
    // status are set by hand to make it a living entity flown or driven by its brain.
    template <class K>
    CEntity* add(int type, int sequence, int side) {
        entities.push_back(std::make_unique<K>(EntityId(type, sequence)));
        CEntity* e = entities.back().get();
        e->descriptor()->side = side;
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        return e;
    }
    static uint32_t packed(const CEntity* e) { return e->descriptor()->id.packed(); }
    // The buffer is returned standing at the end of the body, and tests pass the same one several
    // times, so they count on handleMessage to read from the first bit.
    static BitPackBuffer written(const NetMessage& m) {
        BitPackBuffer b;
        b.rewind();
        m.write(b);
        return b;
    }

    SimSession* session = nullptr;
    MultiplayerGameManager* mp = nullptr;
    std::vector<std::unique_ptr<CEntity>> entities;
};

// A true result only says that the kind belongs to the entity; a message that is dropped returns
// true as well. The damage must therefore be checked separately.
TEST_F(NetControl, DamageAndHitsNamingAnUnknownAttackerAreDropped) {
    CEntity* truck = add<ArmedObject>(6, 1, 2);
    CEntity* shooter = add<ControlledAircraft>(28, 2, 1);
    EntityNetControl* net = truck->netControl();
    // No entity with sequence 40 was added, so the attacker's id cannot be resolved.
    BitPackBuffer unknown = written(NetDamageMessage(packed(truck), 0.5f, 3, EntityId(28, 40).packed()));
    EXPECT_TRUE(net->handleMessage(unknown, 28, 2));
    EXPECT_FLOAT_EQ(truck->status()->damage(), 0.0f);
    BitPackBuffer unknownHit = written(HitMessage(packed(truck), EntityId(28, 40).packed(), false, 25, 2));
    EXPECT_TRUE(net->handleMessage(unknownHit, 32, 2));
    EXPECT_FLOAT_EQ(truck->status()->damage(), 0.0f);

    BitPackBuffer known = written(NetDamageMessage(packed(truck), 0.5f, 3, packed(shooter)));
    EXPECT_TRUE(net->handleMessage(known, 28, 2));
    // 0.5 is sent as 25 whole steps, so the truck takes about 0.489.
    EXPECT_NEAR(truck->status()->damage(), 25 * 0.019569471f, 1e-6f);
    EXPECT_EQ(truck->status()->lastAttacker(), shooter->descriptor()->id);
    // A message about another entity is not this one's.
    BitPackBuffer other = written(NetDamageMessage(packed(shooter), 1.0f, 5, 0));
    // The body names the shooter but reaches the truck's control, so neither may take the damage,
    // though a level 5 hit is reported.
    EXPECT_TRUE(net->handleMessage(other, 28, 2));
    EXPECT_NE(shooter->status()->lifeStatus(), MStatus::KILLED);
    // Kinds that are not the entity's own are left to the caller.
    EXPECT_FALSE(net->handleMessage(other, 35, 2));
}

TEST_F(NetControl, WingmanCommandsOnlyFromThePlayersOfTheWingmansSide) {
    CEntity* wingman = add<ControlledAircraft>(28, 1, 1);
    CEntity* bandit = add<ControlledAircraft>(28, 2, 2);
    EntityNetControl* net = wingman->netControl();
    BitPackBuffer order = written(WingmanCommandMessage(packed(wingman), packed(bandit), 3, 1));
    // Player 3 is on the bandit's side: the message is consumed but the command stays 0.
    EXPECT_TRUE(net->handleMessage(order, 35, 3));
    EXPECT_EQ(wingman->brain()->lastWingmanCommand(), 0);
    EXPECT_TRUE(net->handleMessage(order, 35, 2));
    EXPECT_EQ(wingman->brain()->lastWingmanCommand(), 3);
    EXPECT_EQ(wingman->brain()->target(), bandit);
    // A target this machine does not have: the order is applied with none.
    BitPackBuffer unknown = written(WingmanCommandMessage(packed(wingman), 0x7777u, 5, 1));
    EXPECT_TRUE(net->handleMessage(unknown, 35, 2));
    EXPECT_EQ(wingman->brain()->lastWingmanCommand(), 5);
    // The bandit is left over from the previous order: an unknown target id changes the command
    // but does not clear the target.
    EXPECT_EQ(wingman->brain()->target(), bandit);
}

TEST_F(NetControl, ScriptStepsOnlyFromTheMachineThatRunsTheScript) {
    CEntity* truck = add<ArmedObject>(6, 1, 2);
    ScenarioScriptTable& motion = truck->scenarioSensor()->motionScript();
    // Entries 1 and 2 both exist, so a step to entry 2 that has no effect was refused for its
    // sender and not for a missing entry.
    for (int n = 1; n <= 2; ++n) {
        auto* c = new DontMoveCommand;
        c->setEntryNumber(n);
        c->setDuration(-1.0);
        motion.addEntry(n, c);
    }
    EntityNetControl* net = truck->netControl();
    BitPackBuffer step = written(ScenarioScriptMessage(30, packed(truck), 1, 2, 0.0f, 0.0f, 0.0f));
    // Run here: nobody else steps it.
    EXPECT_TRUE(net->handleMessage(step, 30, 1));
    EXPECT_EQ(motion.current(), 0);
    // From here machine 1 runs the script, so the step from sender 4 is ignored and the same step
    // from sender 1 is carried out.
    net->giveRemoteControl(1);
    EXPECT_TRUE(net->handleMessage(step, 30, 4));
    EXPECT_EQ(motion.current(), 0);
    EXPECT_TRUE(net->handleMessage(step, 30, 1));
    EXPECT_EQ(motion.current(), 2);
    // The trigger script's kind goes to the trigger script, which has no entry 2.
    BitPackBuffer trigger = written(ScenarioScriptMessage(31, packed(truck), 0, 2, 0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(net->handleMessage(trigger, 31, 1));
    EXPECT_EQ(truck->scenarioSensor()->triggerScript().current(), 0);
}

}  // namespace
