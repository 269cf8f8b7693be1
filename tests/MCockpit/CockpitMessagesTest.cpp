/*
 * Checks how cockpit messages are laid out as bits, queued by the machine that drives an aircraft
 * and applied to a remote copy elsewhere. One process plays both sides: an aircraft is driven
 * locally while its messages are collected, then handed to another player's control and sent the
 * same messages. receiveCockpitMessage() takes the buffer and the sending player's number and
 * returns 1 when the message was applied, 0 when it was refused. The order matters: control must
 * change hands before a message is received, because a locally driven aircraft refuses outside
 * commands.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CockpitTestSupport.h"
#include "MCockpit/CockpitMessages.h"
#include "MCockpit/SoundId.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"

namespace {

using S = CockpitSession;

// The messages the sender queued, each written to its own buffer.
std::vector<BitPackBuffer> sent() {
    // Taking the messages empties the router's queue, so each call returns only what was queued
    // since the last one. The buffers are returned as written, without a rewind.
    std::vector<BitPackBuffer> out;
    for (auto& m : theNetMessageRouter->takeOutgoing()) {
        BitPackBuffer b;
        m->write(b);
        out.push_back(b);
    }
    return out;
}

// Adds a multiplayer session, with this machine as host, to the plain cockpit session. The base is
// constructed first and destroyed last, so the manager is switched while the session stands.
struct NetworkGame : S {
    // The host: aircraft built now are controlled here.
    NetworkGame() {
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setHost(true);
    }
    ~NetworkGame() { theMultiplayerGameManager->setInSession(false); }
};

TEST(CockpitMessages, SoundIds) {
    // The first number fills the top byte and the second starts at bit 12: 26 is 0x1A and 3 gives
    // 0x3000. A second number of 4096 carries into the first, since 4096 << 12 is 1 << 24.
    EXPECT_EQ(uint32_t(SoundId(26, 3, 0)), 0x1A003000u);
    EXPECT_EQ(uint32_t(SoundId(0, 4096, 0)), uint32_t(SoundId(1, 0, 0)));
    EXPECT_EQ(uint32_t(SoundId(37, 0, 5)) ^ uint32_t(SoundId(37, 0, 0)), 5u);
}

TEST(CockpitMessages, CommandAndDamageReachTheRemoteCopy) {
    NetworkGame s;
    CockpitAircraft* a = s.add(100, true);
    S::command(a, 126);
    // Drops whatever the start itself queued, so that the count of three below covers only the
    // command and the two damages.
    theNetMessageRouter->takeOutgoing();
    S::command(a, 20);
    a->cp().applyDamage(5);
    a->cp().applyDamage(0);  // only relayed
    auto messages = sent();
    ASSERT_EQ(messages.size(), 3u);

    // The same aircraft as another player's remote copy.
    a->netControl()->giveRemoteControl(3);
    // Flag 5 and the motion log still hold the local effects; both are cleared so that what is
    // found afterwards came from the messages.
    a->cp().reset();
    a->motion->log.clear();
    EXPECT_EQ(receiveCockpitMessage(messages[0], 3), 1);
    EXPECT_EQ(a->motion->count(25), 1);
    EXPECT_EQ(receiveCockpitMessage(messages[1], 3), 1);
    EXPECT_EQ(a->cp().malfunctions().isSet(5), 1);
    EXPECT_EQ(receiveCockpitMessage(messages[2], 3), 1);
    // Only flag 5 may be set: damage 0 is accepted and returns 1 but leaves no flag behind.
    int set = 0;
    for (int f = 0; f < MalfunctionFlags::kCount; ++f) set += a->cp().malfunctions().isSet(f);
    EXPECT_EQ(set, 1);
    // A copy is only for the player who controls it.
    EXPECT_EQ(receiveCockpitMessage(messages[0], 4), 0);
    EXPECT_EQ(a->motion->count(25), 1);
    // A remote copy relays nothing itself.
    EXPECT_TRUE(theNetMessageRouter->takeOutgoing().empty());
}

TEST(CockpitMessages, RelayedGearCommandRaisesARemoteGear) {
    NetworkGame s;
    CockpitAircraft* a = s.add(100, false);
    a->netControl()->giveRemoteControl(2);
    // The last argument marks the command as relayed, which sets the legs at once: state 2 is down
    // and 0 is up.
    S::command(a, 14, 1, 0, 1);
    ASSERT_EQ(a->cp().landingGearState(), 2);
    BitPackBuffer b;
    // The value 0 asks for gear up, and the sender, player 2, is the one who controls the copy.
    RemoteCockpitCommandMessage(a->descriptor()->id.packed(), 14, 0, 0, 0).write(b);
    EXPECT_EQ(receiveCockpitMessage(b, 2), 1);
    EXPECT_EQ(a->cp().landingGearState(), 0);
    EXPECT_EQ(a->cp().warningLights().isOn(MCockpit::kGearDownLight), 0);
}

TEST(CockpitMessages, ALocalAircraftIsNeverCommandedFromOutside) {
    NetworkGame s;
    CockpitAircraft* player = s.add(100, true);
    S::command(player, 126);
    // Each command would leave a trace if it got through: 4 is the throttle, which sends motion
    // input 2, and 127 stops the cockpit.
    for (int command : {19, 4, 127}) {
        BitPackBuffer b;
        RemoteCockpitCommandMessage(player->descriptor()->id.packed(), command, 80, 0, 1).write(b);
        EXPECT_EQ(receiveCockpitMessage(b, 1), 0) << command;
    }
    EXPECT_EQ(player->motion->count(2), 0);
    EXPECT_EQ(player->cp().state(), CockpitComponent::Running);
    BitPackBuffer d;
    CockpitDamageMessage(player->descriptor()->id.packed(), 2).write(d);
    EXPECT_EQ(receiveCockpitMessage(d, 1), 0);
    EXPECT_EQ(player->cp().malfunctions().isSet(2), 0);
}

TEST(CockpitMessages, WireLayouts) {
    // Radar lock: sender, locker, then the flag.
    BitPackBuffer b;
    // The constructor takes the locked aircraft, the flag and then the locker, while the wire
    // carries both ids before the flag.
    RadarLockMessage(0x11111111u, 1, 0x22222222u).write(b);
    EXPECT_EQ(b.position(), RadarLockMessage().sizeInBits());
    b.rewind();
    uint32_t head = 0, sender = 0, locker = 0, lock = 0;
    // The header is 5 + 1 + 6 bits, filled from the low end, so the type is what remains after
    // shifting out the lower six.
    b.readInt(head, 12).readInt32(sender).readInt32(locker).readBool(lock);
    EXPECT_EQ(head >> 6, 11u);
    EXPECT_EQ(sender, 0x11111111u);
    EXPECT_EQ(locker, 0x22222222u);
    EXPECT_EQ(lock, 1u);

    // Laser spot: 22 bits a coordinate, truncated after the scale.
    LaserSpotMessage spot(7, 1, -1000.7f, 2000000.0f, 0.4f);
    // One step is about 0.9537, so -1000.7 is -1049.3 steps and is cut towards zero to -1049,
    // which reads back as -1000.40. In the same way 0.4 is less than one step and becomes 0.
    EXPECT_EQ(spot.raw(0), -1049);
    EXPECT_NEAR(spot.coordinate(0), -1000.40f, 0.01f);
    EXPECT_EQ(spot.raw(2), 0);
    BitPackBuffer sb;
    spot.write(sb);
    EXPECT_EQ(sb.position(), spot.sizeInBits());
    sb.rewind();
    LaserSpotMessage back;
    ASSERT_TRUE(back.read(sb));
    EXPECT_EQ(back.raw(0), -1049);
    EXPECT_EQ(back.raw(1), spot.raw(1));
    EXPECT_EQ(back.active(), 1);

    // Command, damage and arm state round trips.
    BitPackBuffer cb;
    // The id has its top bit set and the value is negative, so a lost bit or sign would show.
    RemoteCockpitCommandMessage(0xDEADBEEFu, 1, -50, 30, 1).write(cb);
    cb.rewind();
    RemoteCockpitCommandMessage c;
    ASSERT_TRUE(c.read(cb));
    EXPECT_EQ(c.entity(), 0xDEADBEEFu);
    EXPECT_EQ(c.command(), 1);
    EXPECT_EQ(c.value(), -50);
    EXPECT_EQ(c.second(), 30);
    EXPECT_EQ(c.relayed(), 1);
    BitPackBuffer db;
    CockpitDamageMessage(9, 38).write(db);
    db.rewind();
    CockpitDamageMessage d;
    ASSERT_TRUE(d.read(db));
    EXPECT_EQ(d.damage(), 38);
    BitPackBuffer ab;
    // Armed is a flag, not a number: the 3 given here is read back as 1.
    ArmStateMessage(5, 3, 0xABCD).write(ab);
    ab.rewind();
    ArmStateMessage arm;
    ASSERT_TRUE(arm.read(ab));
    EXPECT_EQ(arm.armed(), 1);
    EXPECT_EQ(arm.value(), 0xABCD);
    EXPECT_EQ(arm.apply(), 0);
    // A message of another type is not read as this one.
    ab.rewind();
    // The buffer was rewound first, so the refusal comes from the type in the header and not from
    // an exhausted buffer.
    EXPECT_FALSE(CockpitDamageMessage().read(ab));
}

// A radar lock is told by the machine of the aircraft whose radar locks: it reaches the locked
// aircraft's cockpit here (the player's own, driven here), and only from the locker's driver.
TEST(CockpitMessages, ARadarLockComesFromTheLockersMachine) {
    NetworkGame s;
    CockpitAircraft* own = s.add(100, true);
    CockpitAircraft* locker = s.add(100, false);
    CockpitAircraft* local = s.add(100, false);
    locker->netControl()->giveRemoteControl(3);
    const uint32_t ownId = own->descriptor()->id.packed(), lockerId = locker->descriptor()->id.packed();
    const struct {
        uint32_t locked, by;
        int sender, applied;
    } cases[] = {
        {ownId, lockerId, 4, 0},                              // not the locker's driver
        {ownId, local->descriptor()->id.packed(), 3, 0},      // a locker driven here
        {ownId, 0x7FFF0000u, 3, 0},                           // no such locker
        {0x7FFF0000u, lockerId, 3, 0},                        // no such aircraft
        {ownId, lockerId, 3, 1},
    };
    // The refused cases come first because the cockpit is shared: once the last case is applied,
    // the tracker goes on holding the locker.
    for (const auto& k : cases) {
        BitPackBuffer b;
        RadarLockMessage(k.locked, 1, k.by).write(b);
        EXPECT_EQ(receiveCockpitMessage(b, k.sender), k.applied) << k.sender << " " << std::hex << k.by;
        EXPECT_EQ(own->cp().targetTracker()->holds(locker->descriptor()->id), k.applied == 1);
    }
}

TEST(CockpitMessages, LaserSpotSentByTheOwnerStoredByTheCopy) {
    NetworkGame s;
    CockpitAircraft* a = s.add(100, false);
    theNetMessageRouter->takeOutgoing();
    // The driver's own cockpit queues the spot but does not count it as a remote one.
    EXPECT_EQ(a->cp().setLaserSpot(1, -1000.7f, 50.0f, 10.0f), 1);
    auto messages = sent();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_FALSE(a->cp().remoteSpot());
    a->netControl()->giveRemoteControl(6);
    EXPECT_EQ(receiveCockpitMessage(messages[0], 6), 1);
    ASSERT_TRUE(a->cp().remoteSpot());
    // The position went through the 22-bit form, so it is the cut value and not the -1000.7 that
    // was set.
    EXPECT_NEAR(a->cp().spot().pose.position.x, -1000.4f, 0.01f);
    a->cp().setLaserSpot(0, 0, 0, 0);
    EXPECT_FALSE(a->cp().remoteSpot());
}

}  // namespace
