#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CEntity/ArmedObject.h"
#include "CEntity/ControlledAircraft.h"
#include "CommTnet/PlayerChannelSet.h"
#include "MBrain/EntityNetControl.h"
#include "MMotion/MMotion.h"
#include "MStatus/ControlMessage.h"
#include "MStatus/MStatus.h"
#include "CEntity/ObjectType.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "multiplayer/GameManagerMessages.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "multiplayer/PlayerAircraftMessage.h"
#include "CEntity/EntityRegistry.h"
#include "multiplayer/ScriptEntryMessage.h"
#include "multiplayer/StatusMessages.h"
#include "multiplayer/TextMessages.h"
#include "multiplayer/WaypointEditMessage.h"
#include "multiplayer/WindowMessage.h"
#include "platform/log.h"
#include "tests/support/RunningMission.h"

struct RouterUnit {
    std::vector<uint8_t> bytes;
    int player;
};

// A client's channels over a sink (every message leaves at once, one unit each), players 1, 2
// and 4 in the session, the local one 2.
struct RouterFixture : ::testing::Test {
    RouterFixture() {
        runningMission();
        mp = theMultiplayerGameManager;
        mp->resetAll();  // the program's one manager: what an earlier test left goes
        mp->setInSession(true);
        mp->setHost(false);
        channels.setUnitSink(take, &units);
        channels.setInSession(true);
        channels.setLocalPlayer(2);
        router.setChannels(&channels);
        for (int p : {1, 2, 4}) {
            channels.addPlayer(p);
            router.playerAdded(p);
        }
        router.localPlayerSet(2);
        plat::log::setCapture([this](plat::log::Level, const std::string& text) { lines.push_back(text); });
    }
    ~RouterFixture() override {
        plat::log::setCapture({});
        mp->setInSession(false);
        mp->setLocalPlayer(0);
    }
    static bool take(void* c, const uint8_t* u, int n, int player) {
        static_cast<std::vector<RouterUnit>*>(c)->push_back({std::vector<uint8_t>(u, u + n), player});
        return true;
    }
    bool logged(const std::string& part) const {
        for (const std::string& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
    // The message's bytes as the channels would deliver them from the player.
    void deliver(const NetMessage& m, int sender) {
        BitPackBuffer b;
        m.write(b);
        router.receive(b.data(), b.byteLength(), sender);
    }
    static uint32_t packed(const CEntity& e) { return e.descriptor()->id.packed(); }

    MultiplayerGameManager* mp = nullptr;
    PlayerChannelSet channels;
    NetMessageRouter router;
    std::vector<RouterUnit> units;
    std::vector<std::string> lines;
};

TEST_F(RouterFixture, BroadcastGoesToEachConnectedPlayerInTurn) {
    ScriptEntryMessage entry(7);
    router.send(entry, 0.0);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].player, 1);
    EXPECT_EQ(units[1].player, 4);
    EXPECT_EQ(entry.destination(), 4);
    for (const RouterUnit& u : units) {
        ASSERT_EQ(size_t(u.bytes[0]) + 1, u.bytes.size());
        EXPECT_EQ(u.bytes[1] & 31, 2);  // stamped with the local player
    }

    // Its own number, a player who is not there, or who left: nothing goes out.
    units.clear();
    for (int to : {2, 3, 0, 18}) {
        ScriptEntryMessage m(7);
        m.setDestination(to);
        router.send(m, 0.0);
    }
    router.playerRemoved(4);
    EXPECT_FALSE(router.isConnected(4));
    ScriptEntryMessage after(7);
    after.setDestination(4);
    router.send(after, 0.0);
    EXPECT_TRUE(units.empty());
    // An owned message goes the same way and is freed.
    auto* owned = new ScriptEntryMessage(8);
    owned->setDestination(1);
    router.send(owned, 0, 0);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_EQ(units[0].player, 1);
}

TEST_F(RouterFixture, OnlyTheStateOfEntitiesDrivenHereLeavesInASession) {
    ControlledAircraft own(EntityId(28, 31)), copy(EntityId(28, 32));
    for (CEntity* e : {static_cast<CEntity*>(&own), static_cast<CEntity*>(&copy)}) {
        e->status()->setLifeStatus(MStatus::ALIVE);
        e->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    }
    copy.netControl()->giveRemoteControl(1);
    own.netControl()->takeLocalControl();
    router.onEvent(GameEventRecord(5, &copy));
    EXPECT_TRUE(units.empty());
    router.onEvent(GameEventRecord(5, &own));
    EXPECT_EQ(units.size(), 2u);  // players 1 and 4
    units.clear();
    mp->setInSession(false);
    router.onEvent(GameEventRecord(5, &own));
    EXPECT_TRUE(units.empty());
    // Events whose messages only a recording keeps never leave.
    mp->setInSession(true);
    router.onEvent(GameEventRecord(20, nullptr, "Truck_1"));
    EXPECT_TRUE(units.empty());
}

TEST_F(RouterFixture, EntityMessagesWaitForTheMissionAndKeepTheirOrder) {
    ArmedObject truck(EntityId(6, 41));
    truck.status()->setLifeStatus(MStatus::ALIVE);
    truck.netControl()->giveRemoteControl(1);
    SimGameEventHandler* running = theSimGameEventHandler;
    theSimGameEventHandler = nullptr;  // no mission runs
    deliver(DamageMessage(packed(truck), 0.25f, MStatus::DAMAGED, 0), 1);
    deliver(DamageMessage(packed(truck), 0.5f, MStatus::DAMAGED, 0), 1);
    theSimGameEventHandler = running;
    EXPECT_EQ(router.deferredCount(), 2u);
    EXPECT_FLOAT_EQ(truck.status()->damage(), 0.0f);
    router.replayDeferred();
    EXPECT_EQ(router.deferredCount(), 0u);
    EXPECT_NEAR(truck.status()->damage(), 0.48924f, 1e-4f);  // the later one last

    // A new local player drops what waits; the queue holds at most its limit.
    theSimGameEventHandler = nullptr;
    for (int i = 0; i < NetMessageRouter::kDeferredLimit + 5; ++i) deliver(DamageMessage(packed(truck), 0.1f, 3, 0), 1);
    theSimGameEventHandler = running;
    EXPECT_EQ(router.deferredCount(), size_t(NetMessageRouter::kDeferredLimit));
    EXPECT_EQ(router.droppedCount(), 5);
    router.localPlayerSet(2);
    EXPECT_EQ(router.deferredCount(), 0u);
}

TEST_F(RouterFixture, EachIdGoesWhereTheRoutingTableSays) {
    // 0 to the manager: a score of the sender's own slot counts, another slot's is forged.
    deliver(ControlMessage(ControlMessage::kScoreUpdate, 4, 3, 1, 2), 4);
    EXPECT_EQ(mp->playerKills(4), 3);
    deliver(ControlMessage(ControlMessage::kScoreUpdate, 1, 9, 9, 2), 4);
    EXPECT_EQ(mp->playerKills(1), 0);

    // 42 through the registry, from the host.
    theMissionLoader->setResourcesReceived(false);
    ResourceMessage resource;
    resource.set("F-16", 2);
    deliver(resource, 1);
    EXPECT_TRUE(theMissionLoader->resourcesReceived());
    theMissionLoader->setResourcesReceived(false);

    // 3 never reaches a window; 4 as a game message and the unassigned 56..63 are dropped.
    const int before = router.receivedCount();
    deliver(WindowMessage(0x0010, 0, 0, 2), 1);
    EXPECT_TRUE(logged("window message from player 1 dropped"));
    NetMessage control(4, 2), unassigned(60, 2);
    deliver(control, 1);
    deliver(unassigned, 1);
    EXPECT_EQ(router.receivedCount(), before + 2);  // 3 and 4 counted, 60 not even read
    // Nothing but the player's own number is taken as the sender.
    router.receive(nullptr, 4, 1);
    uint8_t junk[2] = {0x41, 0x00};
    router.receive(junk, 2, 17);
    EXPECT_EQ(router.receivedCount(), before + 2);
}

// What only the host may say, said by the host and by player 3.
TEST_F(RouterFixture, HostOnlyMessagesFromAnotherPlayerChangeNothing) {
    struct Case {
        std::unique_ptr<NetMessage> message;
        std::string refusal;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<GameTextMessage>(GameTextMessage::kMissionName, 2, "Multi16", 0), "(5) from player 3 refused"});
    cases.push_back({std::make_unique<GameTextMessage>(GameTextMessage::kNameAssigned, 2, "Mallory", 2), "(63) from player 3 refused"});
    cases.push_back({std::make_unique<DataCheckMessage>(0x1234u, 2), "2 (0) from player 3 refused"});
    cases.push_back({std::make_unique<WaypointEditMessage>(64, 2, 1, 0, 1.0f, 2.0f, 3.0f, "WP"), "7 (64) from player 3 refused"});
    channels.addPlayer(3);
    router.playerAdded(3);
    mp->setDataCheckSource([] { return 0x1234u; });  // this machine's data is the host's
    for (Case& c : cases) {
        lines.clear();
        deliver(*c.message, 3);
        EXPECT_TRUE(logged(c.refusal)) << c.refusal;
    }
    std::string mission;
    EXPECT_FALSE(mp->hostMission(mission));
    EXPECT_NE(mp->getPlayerName(2), "Mallory");
    uint32_t check = 0;
    EXPECT_FALSE(mp->hostDataCheck(check));

    for (Case& c : cases) deliver(*c.message, 1);
    ASSERT_TRUE(mp->hostMission(mission));
    EXPECT_EQ(mission, "Multi16");
    EXPECT_EQ(mp->getPlayerName(2), "Mallory");
    ASSERT_TRUE(mp->hostDataCheck(check));
    EXPECT_EQ(check, 0x1234u);

    // A pre-defined text beyond the table is ignored; chat shows the sender's name, control
    // characters as blanks.
    lines.clear();
    deliver(PredefinedChatMessage(40, 0, 0, 0, 2), 3);
    EXPECT_TRUE(logged("1 (40) from player 3 refused"));
    mp->setPlayerName(3, "Bob");
    deliver(GameTextMessage(GameTextMessage::kChat, 2, "hi\x07there", 0), 3);
    ASSERT_FALSE(mp->shownChat().empty());
    EXPECT_EQ(mp->shownChat().back(), "Bob : hi there");
}

// Message 6 for an aircraft this machine lacks: only the host reports other players' aircraft,
// a player only his own seat's type, and only a base object of the mission is created.
TEST_F(RouterFixture, AMissingAircraftIsCreatedOnlyAsItsSeatAllows) {
    channels.addPlayer(3);
    router.playerAdded(3);
    auto report = [](int owner, const char* name, uint32_t id) {
        PlayerAircraftMessage m;
        m.set(owner, name, id);
        m.setDestination(2);
        return m;
    };
    const uint32_t missing = EntityId(28, 700).packed();
    lines.clear();
    deliver(report(3, "Tanker", missing), 3);  // no seat of his with that aircraft
    EXPECT_TRUE(logged("game message 6 from player 3 refused: not his seat's aircraft"));
    lines.clear();
    deliver(report(2, "NoSuchObject", missing), 1);
    EXPECT_TRUE(logged("\"NoSuchObject\" is no base object of the mission"));
    EXPECT_EQ(EntityRegistry::findByPackedId(missing), nullptr);
    EXPECT_EQ(mp->seats().count(2), 0u);
}

namespace {
struct BurstLog : WeaponExplosionListener {
    void onWeaponExploded(const EntityId&, double time, const Pose& pose) override { bursts.push_back({time, pose}); }
    std::vector<std::pair<double, Pose>> bursts;
};

int idOf(const RouterUnit& u) {
    BitPackBuffer b;
    b.loadBytes(u.bytes.data() + 1, int(u.bytes.size()) - 1);
    b.rewind();
    return NetMessage::peekMessageId(b);
}
}  // namespace

// A weapon's fire and burst leave the machine that drives it as one 8 and one 9 to each player;
// the same bytes fire and burst its copy on another machine, only from that driver, and neither
// goes back out from the copy.
TEST_F(RouterFixture, AWeaponsFireAndBurstReachItsCopyOnceAndGoNoFurther) {
    runningMission();
    ArmedObject launcher(EntityId(6, 41));
    launcher.status()->setLifeStatus(MStatus::ALIVE);
    BurstLog log;
    StationLauncherList ring;
    int32_t counter = 0;
    ring.buildAndLaunch(launcher.descriptor()->id, OT_HOMING_WEAPON, 570, "W", &counter, 1,
                        WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, &log);
    MWeapon* weapon = ring.at(0) ? ring.at(0)->asWeapon() : nullptr;
    ASSERT_NE(weapon, nullptr);
    const double t0 = theSimGameEventHandler->getSimTime();

    // The driver: its own fire and burst.
    weapon->netControl()->takeLocalControl();
    weapon->fire(t0, Pose(Vec3(100, 200, 3000), EulerAngles()), Vec3(0, 250, 0), 0, MWeapon::Normal);
    ASSERT_EQ(units.size(), 2u);
    for (const RouterUnit& u : units) EXPECT_EQ(idOf(u), 8);
    const RouterUnit fired = units[0];
    units.clear();
    weapon->explode(t0, weapon->pose(), 0, 0);
    ASSERT_EQ(units.size(), 2u);
    for (const RouterUnit& u : units) EXPECT_EQ(idOf(u), 9);
    const RouterUnit burst = units[0];
    units.clear();
    ASSERT_EQ(log.bursts.size(), 1u);
    EXPECT_EQ(weapon->state(), MWeapon::AtRest);

    // The same weapon as a copy that player 1 drives, fed the driver's bytes.
    weapon->netControl()->giveRemoteControl(1);
    auto deliverUnit = [&](const RouterUnit& u, int sender) {
        router.receive(u.bytes.data() + 1, int(u.bytes.size()) - 1, sender);
    };
    deliverUnit(fired, 4);
    EXPECT_EQ(weapon->state(), MWeapon::AtRest);  // player 4 does not drive it
    deliverUnit(fired, 1);
    EXPECT_EQ(weapon->state(), MWeapon::InAir);
    runDisplayFrames(*theSimGameEventHandler, 6);
    deliverUnit(burst, 4);
    EXPECT_EQ(weapon->state(), MWeapon::InAir);
    EXPECT_EQ(log.bursts.size(), 1u);
    deliverUnit(burst, 1);
    EXPECT_EQ(weapon->state(), MWeapon::AtRest);
    ASSERT_EQ(log.bursts.size(), 2u);
    const double t1 = theSimGameEventHandler->getSimTime();
    EXPECT_DOUBLE_EQ(log.bursts[1].first, t1);
    EXPECT_GT(t1, t0);
    // Where the copy's flight had taken it.
    const Pose flown = weapon->motion()->getLocation(SimTime(t1));
    EXPECT_FLOAT_EQ(log.bursts[1].second.position.x, flown.position.x);
    EXPECT_FLOAT_EQ(log.bursts[1].second.position.y, flown.position.y);
    EXPECT_FLOAT_EQ(log.bursts[1].second.position.z, flown.position.z);
    EXPECT_TRUE(units.empty());

    // A burst for an entity that is no weapon, or for none, bursts nothing.
    for (uint32_t id : {packed(launcher), EntityId(OT_HOMING_WEAPON, 9999).packed()}) {
        NetEntityEventMessage m(9, 17, EntityId::unpack(id));
        deliver(m, 1);
    }
    EXPECT_EQ(log.bursts.size(), 2u);
    EXPECT_TRUE(units.empty());
}
