/*
 * Drives an entity's status through hits, damage, kills, revival, control changes and network
 * reports, and reads the outcome back from the parts it affects: life status, cockpit, camera,
 * motion, sounds, brain and scores. Each test builds its own LifeSession and adds the entities it
 * needs before touching their status. Several tests point global pointers such as
 * theMissionLoader, theDirectInput or theFormationsManager at local objects, and put them back or
 * clear them before those objects end. Network tests add NetworkGame, which decides which player
 * flies which entity.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MBrain/ScenarioSensor.h"

#include "LifeTestSupport.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/Formation.h"
#include "MBrain/FormationsManager.h"
#include "MBrain/MBrain.h"
#include "MStatus/StatusComponents.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "Weapons/DamageRecord.h"
#include "app/CDirectInput.h"
#include "platform/input/ff.h"
#include "platform/input/input.h"
#include "MStatus/ControlMessage.h"
#include "SimEffectManager/SimEffectManager.h"
#include "camera/CameraManager.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "radio/MissionSoundsManager.h"

namespace {

// One table row: the first three fields go in, the last three are expected. A level of -1 leaves
// the status to derive the level from the damage, so 0.3 gives 1, 0.85 gives 3 and 1.0 gives 5. A
// given level decides by itself: 0.5 with level 4 ends DESTROYED.
struct Damage {
    float damage;
    int level;
    int startLife;
    int life;
    int levelAfter;
    float damageAfter;
};

TEST(Status, DamageTableOnThePlayersAircraft) {
    const Damage cases[] = {
        {0.85f, -1, MStatus::ALIVE, MStatus::DAMAGED, 3, 0.85f},
        {1.0f, -1, MStatus::ALIVE, MStatus::KILLED, 5, 1.0f},
        // Out of range: the level follows, the stored damage stays.
        {1.5f, -1, MStatus::ALIVE, MStatus::KILLED, 5, 0.0f},
        {0.5f, 4, MStatus::ALIVE, MStatus::DESTROYED, 4, 0.5f},
        {0.3f, -1, MStatus::ALIVE, MStatus::ALIVE, 1, 0.3f},
        // Not yet active: never damaged, destroyed or killed.
        {1.0f, 5, MStatus::NOT_ACTIVE, MStatus::NOT_ACTIVE, 5, 1.0f},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(testing::Message() << c.damage << " level " << c.level << " life " << c.startLife);
        LifeSession s;
        // Rows that do not start ALIVE go through add, because it takes the starting life status
        // as an argument.
        CEntity* e = c.startLife == MStatus::ALIVE ? s.addPlayer() : s.add(28, 7, c.startLife, true);
        e->status()->applyDamage(c.damage, c.level, nullEntityId);
        EXPECT_EQ(e->status()->lifeStatus(), c.life);
        EXPECT_EQ(e->status()->damageLevel(), c.levelAfter);
        EXPECT_FLOAT_EQ(e->status()->damage(), c.damageAfter);
    }
}

// A hit of 0.85 reaches level 3, short of destruction, yet it already takes the aircraft from the
// player: control is lost, the motion type becomes 20, smoke starts, the camera moves to type 4 on
// the aircraft and the cockpit stops.
TEST(Status, HardHitTakesThePlayerDown) {
    LifeSession s;
    // The phrases sit in a singleton, so earlier ones are cleared; otherwise the check of the last
    // phrase could pass on an old message.
    MissionSoundsManager::instance().clearPhrases();
    CEntity* e = s.addPlayer();
    e->status()->applyDamage(0.85f, -1, nullEntityId);
    EXPECT_EQ(e->status()->damageLevel(), 3);
    EXPECT_EQ(e->status()->lifeStatus(), MStatus::DAMAGED);
    EXPECT_EQ(e->status()->controlStatus(), MStatus::UNCONTROLLED);
    EXPECT_EQ(e->motion()->currentMotionType(), 20);
    ASSERT_NE(e->status()->smokeEffect(), nullptr);
    EXPECT_EQ(e->status()->smokeEffect()->type, 2);
    // Stops the test here on an empty list, since back() on an empty vector is undefined.
    ASSERT_FALSE(MissionSoundsManager::instance().phrases().empty());
    EXPECT_EQ(MissionSoundsManager::instance().phrases().back(), "EJECT_MESSAGE");
    EXPECT_EQ(theCameraManager->getCameraType(0), 4);
    EXPECT_EQ(theCameraManager->cameraTarget(0), e);
    EXPECT_EQ(e->cockpit()->state(), CockpitComponent::Stopped);
}

// The second hit is weaker than the first on purpose. If it were processed, the level would fall
// from 5 to 1, the stored damage from 1.0 to 0.2, or the death would be counted twice.
TEST(Status, AKilledEntityIgnoresFurtherHits) {
    LifeSession s;
    CEntity* e = s.addPlayer();
    e->status()->applyDamage(1.0f, -1, nullEntityId);
    ASSERT_EQ(e->status()->lifeStatus(), MStatus::KILLED);
    EXPECT_EQ(e->status()->deaths(), 1);
    e->status()->applyDamage(0.2f, 1, EntityId(24, 3, 28, 9));
    EXPECT_EQ(e->status()->lifeStatus(), MStatus::KILLED);
    EXPECT_EQ(e->status()->damageLevel(), 5);
    EXPECT_FLOAT_EQ(e->status()->damage(), 1.0f);
    EXPECT_EQ(e->status()->deaths(), 1);
    // A kill picks camera type 12, where the heavy but survivable hit of the test before picks
    // type 4.
    EXPECT_EQ(theCameraManager->getCameraType(0), 12);
    EXPECT_EQ(e->status()->rwrAppearanceMode(), 0);
}

// Credit needs two things: the launcher found through the weapon's id, and sides that differ. Side
// 2 hit by side 1 raises the kills to 1; side 1 hit by side 1 leaves them at 1. No weapon entity
// is added, so the id alone is enough to find the shooter.
TEST(Status, KillIsCreditedToTheShooterOfAHostileSide) {
    LifeSession s;
    CEntity* shooter = s.addPlayer(1);
    shooter->descriptor()->side = 1;
    CEntity* victim = s.add(28, 2);
    victim->descriptor()->side = 2;
    // The weapon's parent fields name its launcher.
    victim->status()->applyDamage(1.0f, 5, EntityId(24, 5, 28, 1));
    EXPECT_EQ(shooter->status()->kills(), 1);
    CEntity* friendOf = s.add(28, 3);
    friendOf->descriptor()->side = 1;
    friendOf->status()->applyDamage(1.0f, 5, EntityId(24, 6, 28, 1));
    EXPECT_EQ(shooter->status()->kills(), 1);
}

// Switching to PLAYER_CONTROLLED sets the three player globals together and starts the cockpit;
// switching back to the brain stops it. A refused status must leave the previous one in place, not
// reset it.
TEST(Status, ControlSwitches) {
    LifeSession s;
    CEntity* e = s.add(28, 4, MStatus::ALIVE, true);
    e->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    EXPECT_EQ(playerEntity, e);
    EXPECT_EQ(playerCockpit, e->cockpit());
    EXPECT_EQ(playerEntityId, idOf(e));
    EXPECT_EQ(e->cockpit()->state(), CockpitComponent::Running);
    e->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
    EXPECT_EQ(e->status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
    EXPECT_EQ(e->cockpit()->state(), CockpitComponent::Stopped);
    // Unknown statuses are refused.
    e->status()->switchControlStatus(9);
    EXPECT_EQ(e->status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
}

// Restoring a saved state starts a cockpit again that was running (2, 4 or 5), not a stopped one.
TEST(Status, RestoreRestartsARunningCockpit) {
    // The same restore call is made twice, and only the cockpit's state beforehand differs, so the
    // differing results come from that state alone.
    LifeSession s;
    s.handler->run();
    CEntity* e = s.addPlayer();
    MCockpit* c = e->cockpit();
    // The update moves the cockpit from Running to Updated, which also counts as running. That is
    // why the restore must end in Running and not simply keep the old state.
    ASSERT_TRUE(c->update());
    ASSERT_EQ(c->state(), CockpitComponent::Updated);
    e->status()->restore(0.0f, MStatus::ALIVE, MStatus::PLAYER_CONTROLLED, Pose(), false);
    EXPECT_EQ(c->state(), CockpitComponent::Running);
    c->stop();
    e->status()->restore(0.0f, MStatus::ALIVE, MStatus::PLAYER_CONTROLLED, Pose(), false);
    EXPECT_EQ(c->state(), CockpitComponent::Stopped);
}

// The first argument of revive forces the revival. Without it a DESTROYED or KILLED entity stays
// as it is, while a NOT_ACTIVE one still becomes ALIVE. Forced, the destroyed entity lives again
// and its damage level drops from 4 to 1.
TEST(Status, ReviveRespectsDestroyedAndKilled) {
    LifeSession s;
    CEntity* destroyed = s.add(5, 1);
    destroyed->status()->applyDamage(0.5f, 4, nullEntityId);
    destroyed->status()->revive(false, Pose());
    EXPECT_EQ(destroyed->status()->lifeStatus(), MStatus::DESTROYED);
    destroyed->status()->revive(true, Pose());
    EXPECT_EQ(destroyed->status()->lifeStatus(), MStatus::ALIVE);
    EXPECT_EQ(destroyed->status()->damageLevel(), 1);

    CEntity* killed = s.add(5, 2);
    killed->status()->applyDamage(1.0f, 5, nullEntityId);
    killed->status()->revive(false, Pose());
    EXPECT_EQ(killed->status()->lifeStatus(), MStatus::KILLED);

    CEntity* waiting = s.add(5, 3, MStatus::NOT_ACTIVE);
    waiting->status()->revive(false, Pose());
    EXPECT_EQ(waiting->status()->lifeStatus(), MStatus::ALIVE);
}

// A multiplayer session on this machine (player 2) with player 3 flying entity 28/3.
struct NetworkGame : LifeSession {
    NetworkGame() {
        theMultiplayerGameManager->setInSession(true);
        theMultiplayerGameManager->setLocalPlayer(2);
        // The manager looks players up by the packed entity id, so the type and sequence here must
        // match the launcher fields of the missiles used in the tests.
        theMultiplayerGameManager->setPlayerOfEntity(EntityId(28, 3).packed(), 3);
    }
    // The session flag is held by a global manager. Left on, it would make later tests run under
    // the network rules. The flag alone is reset here; a test that changes scores clears them
    // itself.
    ~NetworkGame() { theMultiplayerGameManager->setInSession(false); }
};

// The checks build on each other: first the machine must control the target, then the sender must
// be the player who flies the launcher, and damage without an attacker must come from player 1.
// Each refusal returns false and leaves the life status alone, so the accepted hits at the end
// start from an undamaged target.
TEST(Status, NetworkHitsOnlyFromTheShootersMachine) {
    NetworkGame g;
    CEntity* target = g.add(28, 1);
    g.add(28, 3);  // the shooter, flown by player 3
    // The last two numbers name launcher 28/3, which NetworkGame gave to player 3. That mapping is
    // what lets player 3's report through and stops player 4's.
    const EntityId missile(24, 9, 28, 3);
    g.addId(missile);

    // Not controlled here: the report belongs to the controlling machine.
    EXPECT_FALSE(target->status()->receiveHit(3, missile, true, 1.0f));
    ASSERT_NE(target->netControl(), nullptr);
    // From here on this machine decides about the target, so the refusals below can no longer come
    // from missing control.
    target->netControl()->takeLocalControl();
    // Player 4 claims player 3's missile: dropped.
    EXPECT_FALSE(target->status()->receiveHit(4, missile, true, 1.0f));
    EXPECT_EQ(target->status()->lifeStatus(), MStatus::ALIVE);
    // Damage without an attacker comes only from the host.
    EXPECT_FALSE(target->status()->receiveDamage(3, 1.0f, 5, nullEntityId));
    EXPECT_EQ(target->status()->lifeStatus(), MStatus::ALIVE);
    EXPECT_TRUE(target->status()->receiveHit(3, missile, false, 0.85f));
    EXPECT_EQ(target->status()->lifeStatus(), MStatus::DAMAGED);
    // Same call as the refused one above except for the sender, now player 1, so the sender alone
    // makes the difference.
    EXPECT_TRUE(target->status()->receiveDamage(1, 1.0f, 5, nullEntityId));
    EXPECT_EQ(target->status()->lifeStatus(), MStatus::KILLED);
}

// The local player's own score enters the game's table (the one a late joiner is sent), on
// the victim's machine and on the shooter's alike: the command that tells the others never
// comes back to its sender.
TEST(Status, TheLocalPlayersScoreEntersTheGamesTable) {
    {
        NetworkGame g;  // here the victim's machine: player 2 flies 28/1
        CEntity* own = g.add(28, 1);
        own->descriptor()->side = 1;
        theMultiplayerGameManager->setPlayerOfEntity(EntityId(28, 1).packed(), 2);
        g.add(28, 3)->descriptor()->side = 2;
        const EntityId missile(24, 9, 28, 3);
        g.addId(missile);
        // Needed before receiveHit, which refuses reports for an entity that is not controlled
        // here.
        own->netControl()->takeLocalControl();
        ASSERT_TRUE(own->status()->receiveHit(3, missile, true, 1.0f));
        EXPECT_EQ(own->status()->lifeStatus(), MStatus::KILLED);
        EXPECT_EQ(theMultiplayerGameManager->playerDeaths(2), 1);
        EXPECT_EQ(theMultiplayerGameManager->playerKills(2), 0);
        // The table is reached through a global pointer and not through the session, so player 2's
        // score is cleared before the next block counts kills.
        theMultiplayerGameManager->setPlayerScore(2, 0, 0);
    }
    {
        NetworkGame g;  // here the shooter's machine: player 2 flies 28/2, 28/3 is player 3's copy
        CEntity* own = g.add(28, 2);
        own->descriptor()->side = 1;
        theMultiplayerGameManager->setPlayerOfEntity(EntityId(28, 2).packed(), 2);
        // Local control is not taken for this entity, so the kill is applied with applyDamage
        // directly; receiveHit would refuse it.
        CEntity* copy = g.add(28, 3);
        copy->descriptor()->side = 2;
        const EntityId missile(24, 9, 28, 2);
        g.addId(missile);
        // The copy's master reports the kill by the own missile.
        copy->status()->applyDamage(1.0f, 5, missile);
        EXPECT_EQ(own->status()->kills(), 1);
        EXPECT_EQ(theMultiplayerGameManager->playerKills(2), 1);
        EXPECT_EQ(theMultiplayerGameManager->playerDeaths(3), 0);  // player 3's own machine tells that
        theMultiplayerGameManager->setPlayerScore(2, 0, 0);
    }
}

// Sends a score through the bit buffer and checks that the receiver accepts it only from the
// player whose slot it names. The parameters are the slot 1, then 7 kills and 2 deaths, and they
// must come out in that order.
TEST(Status, ScoreMessageSlotIsTheSenders) {
    LifeSession s;
    ControlMessage sent(ControlMessage::kScoreUpdate, 1, 7, 2, MultiplayerGameManager::kEveryPlayer);
    BitPackBuffer buffer;
    sent.write(buffer);
    // Pins the length of the written message. Writer and reader must agree on the width of every
    // field, so a change to one shows here.
    EXPECT_EQ(buffer.position(), 76);
    // Writing leaves the position at the end; reading has to start where the writing started.
    buffer.rewind();
    // Built from zeros, so the values checked below can only come from the buffer.
    ControlMessage got(0, 0, 0, 0, 0);
    ASSERT_TRUE(got.read(buffer));
    EXPECT_EQ(got.command(), 22);
    EXPECT_EQ(got.param2(), 7);
    // Slot 1 claimed by player 4: dropped.
    EXPECT_FALSE(got.receive(4));
    EXPECT_EQ(theMultiplayerGameManager->playerKills(1), 0);
    EXPECT_TRUE(got.receive(1));
    EXPECT_EQ(theMultiplayerGameManager->playerKills(1), 7);
    EXPECT_EQ(theMultiplayerGameManager->playerDeaths(1), 2);
}

}  // namespace

namespace {

// Takes the place of the mission loader and keeps the raised event ids in the order they arrive;
// the second argument is ignored.
class RecordingLoader : public MissionLoader {
public:
    void raiseScenarioEvent(int id, bool) override { raised.push_back(id); }
    std::vector<int> raised;
};

// The first two reactions are the events for a hit and for destruction. The 0.85 hit raises 11,
// the hit with level 4 raises 12, and the destruction also marks the scenario as killed. The
// vectors are compared whole, so an extra, missing or reordered event fails.
TEST(Status, ScenarioReactionsOfHitAndDestruction) {
    LifeSession s;
    MissionLoader* kept = theMissionLoader;
    RecordingLoader loader;
    theMissionLoader = &loader;
    CEntity* e = s.add(28, 1);
    e->scenarioSensor()->setReactions(11, 12, 0);
    e->status()->applyDamage(0.85f, -1, nullEntityId);
    e->status()->applyDamage(0.9f, 4, nullEntityId);
    EXPECT_EQ(loader.raised, (std::vector<int>{11, 12}));
    EXPECT_TRUE(e->scenarioSensor()->isKilled());

    // A killed scenario raises no hit, but still the destruction.
    loader.raised.clear();
    CEntity* quiet = s.add(28, 2);
    quiet->scenarioSensor()->setReactions(21, 22, 0);
    quiet->scenarioSensor()->killScenario();
    quiet->status()->applyDamage(0.85f, -1, nullEntityId);
    quiet->status()->applyDamage(0.9f, 4, nullEntityId);
    EXPECT_EQ(loader.raised, (std::vector<int>{22}));
    // Must happen before the function ends: loader is destroyed ahead of the session, whose
    // teardown would otherwise find the global pointing at a dead object.
    theMissionLoader = kept;
}

// Follows one hit record from onWeaponHit to the brain and the engine sound. The weapon is 24/7
// with launcher 28/2, and the brain must remember the launcher, not the weapon. The hit value of
// 1.0 kills, and the kill silences the engine.
TEST(Status, HitTellsTheBrainItsAttackerAndDestructionStopsTheEngine) {
    LifeSession s;
    s.handler->run();
    CEntity* target = s.add(28, 1);
    CEntity* shooter = s.add(28, 2);
    CEntity* weapon = s.addId(EntityId(24, 7, 28, 2));
    // The forced revival gets the engine sound playing first; without it the later check for
    // silence would prove nothing.
    target->status()->revive(true, Pose());
    ASSERT_TRUE(target->engineSound()->enginePlaying());

    DamageRecord hit;
    hit.hitValue = 1.0f;
    hit.time = s.handler->getSimTime();
    hit.power = 100.0f;
    hit.blastRadius = 50.0f;
    target->status()->onWeaponHit(idOf(weapon), hit);
    EXPECT_EQ(target->brain()->lastAttacker(), idOf(shooter));
    EXPECT_EQ(target->status()->lifeStatus(), MStatus::KILLED);
    EXPECT_FALSE(target->engineSound()->enginePlaying());
    EXPECT_EQ(target->engineSound()->activeContinuous(), 0);

    // A new life starts the engine sound again.
    target->status()->revive(true, Pose());
    EXPECT_TRUE(target->engineSound()->enginePlaying());
    // One continuous sound, not two: the new life must not add a second loop to one left over from
    // the old life.
    EXPECT_EQ(target->engineSound()->activeContinuous(), 1);
}

// The shake heavy damage starts belongs to the aircraft that was hit: a shake left running by
// one player aircraft (the mission ended before it was destroyed) keeps no other from shaking.
TEST(Status, EachPlayerAircraftStartsItsOwnDamageShake) {
    LifeSession s;
    plat::input::selectBackend("fake");
    plat::ff::RecordingDevice stick;
    plat::input::fake::JoystickDesc d;
    d.name = "Microsoft SideWinder Force Feedback Pro";
    d.forceFeedback = &stick;
    plat::input::fake::attachJoystick(d);
    CDirectInput* kept = theDirectInput;
    {
        // The inner block ends the input object's life before the backend is selected again below.
        CDirectInput input;
        input.setForegroundTest([] { return true; });
        input.DirectInputCreate();
        input.setControlPreferences(true, true, true, true, 1);
        theDirectInput = &input;
        CEntity* first = s.addPlayer(1);
        CEntity* second = s.add(28, 2, MStatus::ALIVE, true);
        // Drops whatever the device setup recorded, so the exact comparison below sees the hits
        // alone.
        stick.clearLog();
        first->status()->playHitForce(nullptr, false, 0.6f);
        // The shake from the hit before is still running, so this one must not start another;
        // three calls give a single start in the log.
        first->status()->playHitForce(nullptr, false, 0.7f);
        second->status()->playHitForce(nullptr, false, 0.9f);  // not the player's: nothing
        EXPECT_EQ(stick.log(), (std::vector<std::string>{"start Sine 1"}));
        stick.clearLog();
        // The first aircraft's shake has not been stopped at this point. If the running shake were
        // remembered for all aircraft together, the second would now stay still.
        playerEntity = second;
        second->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
        second->status()->playHitForce(nullptr, false, 0.6f);
        EXPECT_EQ(stick.count("start Sine 1"), 1);
        stick.clearLog();
        // With true as second argument the call ends the running shake instead of starting one.
        second->status()->playHitForce(nullptr, true, 1.0f);
        EXPECT_EQ(stick.count("stop Sine"), 1);
        // Put back while the input still exists, because the global would otherwise point at a
        // destroyed local.
        theDirectInput = kept;
    }
    plat::input::selectBackend("fake");
}

// Event 119 carries command 5, which must travel through the player's formation to the wingman's
// brain.
TEST(Status, WingmanCommandReachesThePlayersWingman) {
    LifeSession s;
    CEntity* player = s.addPlayer();
    CEntity* wingman = s.add(28, 2);
    wingman->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    FormationsManager flights;
    theFormationsManager = &flights;
    Formation* f = flights.addFormation(1, 1, "Austin");
    // Membership is held on both sides: the formation lists the member ids, and each descriptor
    // points back to the formation. The test has to fill both.
    f->setMember(0, player->descriptor()->id);
    f->setMember(1, wingman->descriptor()->id);
    player->descriptor()->formation->formation = f;
    wingman->descriptor()->formation->formation = f;
    wingman->descriptor()->formation->originalSlot = 1;
    s.event(119, 5, 2);
    // The manager is a local object, so the global is cleared before it goes out of scope.
    theFormationsManager = nullptr;
    EXPECT_EQ(wingman->brain()->lastWingmanCommand(), 5);
}

// Records the inputs handed to the motion.
class RecordingMotion : public MMotion {
public:
    explicit RecordingMotion(CEntity* owner) : MMotion(owner, 3) {}
    // The input is copied and not passed on to MMotion, so sending it moves nothing here.
    void handleMotionInput(MotionInput& input) override { inputs.push_back(input); }
    std::vector<MotionInput> inputs;
};

// Swaps the motion made by TestEntity for a recording one. The old motion is deleted first, since
// its only pointer here is overwritten. The recorder field points to the same object as _motion,
// with its own type, so the tests need no cast.
class StickEntity : public TestEntity {
public:
    StickEntity() : TestEntity(EntityId(28, 9), MStatus::ALIVE, false) {
        delete _motion;
        _motion = recorder = new RecordingMotion(this);
    }
    RecordingMotion* recorder;
};

// Gives constant axis values; the throttle can be changed, and -1 means that none is in use.
class FixedAxes : public CDirectInput {
public:
    int getAileronAxis() const override { return 40; }
    int getElevatorAxis() const override { return -20; }
    int getThrottleAxis() const override { return throttle; }
    int throttle = 80;
};

// Axis values are divided by 100: throttle 80 becomes 0.8, elevator -20 becomes -0.2 in value, and
// aileron 40 becomes -0.4 in value2, with its sign reversed. The throttle is sent before the
// stick.
TEST(Status, PlayerStickAndUpdateRateReachTheMotion) {
    LifeSession s;
    CDirectInput* kept = theDirectInput;
    FixedAxes axes;
    theDirectInput = &axes;
    StickEntity e;
    status_components::sendPlayerStick(&e, 0.0);
    ASSERT_EQ(e.recorder->inputs.size(), 2u);
    EXPECT_EQ(e.recorder->inputs[0].type, MotionInput::Throttle);
    EXPECT_FLOAT_EQ(e.recorder->inputs[0].value, 0.8f);
    EXPECT_EQ(e.recorder->inputs[1].type, MotionInput::Joystick);
    EXPECT_FLOAT_EQ(e.recorder->inputs[1].value, -0.2f);
    EXPECT_FLOAT_EQ(e.recorder->inputs[1].value2, -0.4f);
    // Without a throttle in use only the stick is sent.
    axes.throttle = -1;
    e.recorder->inputs.clear();
    status_components::sendPlayerStick(&e, 0.0);
    ASSERT_EQ(e.recorder->inputs.size(), 1u);
    EXPECT_EQ(e.recorder->inputs[0].type, MotionInput::Joystick);
    theDirectInput = kept;

    status_components::setUpdateRate(&e, 1);
    EXPECT_EQ(e.motion()->rateIndex(), 1);
    EXPECT_FLOAT_EQ(e.motion()->updatePeriod(), 0.4f);
    // Index 7 is refused, and the motion keeps the rate set before.
    status_components::setUpdateRate(&e, 7);
    EXPECT_EQ(e.motion()->rateIndex(), 1);
}

// A revived ground site keeps its motion: given a flight model it fell onto the terrain and its
// ground contact destroyed it at the mission's start.
TEST(Status, OnlyAircraftAreGivenAFlightModel) {
    LifeSession s;
    struct Case {
        int objectType;
        bool flies;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {10, false}, {5, false}, {12, false}};
    int sequence = 1;
    // startFlightModel is called for every type, so the choice lies inside it: types 1, 2 and 3
    // get the flight model, and 10, 5 and 12 keep their motion.
    for (const Case& c : cases) {
        CEntity* e = s.add(c.objectType, sequence++);
        status_components::startFlightModel(e, false, Pose(), 0.0);
        EXPECT_EQ(e->motion()->currentMotionType() == MMotion::kFlightModelType, c.flies) << "object type " << c.objectType;
    }
}

}  // namespace
