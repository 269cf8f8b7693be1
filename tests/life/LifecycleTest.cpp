/*
 * Plays through what follows from damage, loss, changes of control and weapon launches during a
 * mission. Tests that depend on elapsed time use a running session and move the virtual clock
 * frame by frame, so that timers and scheduled events come due without real waiting; the others
 * send events or change a status directly and look at the result at once. The results are read
 * from entity status, the message log, the camera manager and the render bridge. State that a test
 * installs through globals, such as the main window, the formations manager or the followed
 * weapon, is put back at its end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LifeTestSupport.h"
#include "MBrain/FormationsManager.h"
#include "MStatus/AutoRevival.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/GameEventTable.h"
#include "Weapons/WeaponEntity.h"
#include "SimUnit/SimGlobals.h"
#include "CockpitRender/RenderBridge.h"
#include "app/CMainWindow.h"
#include "camera/CameraManager.h"
#include "debrief/MissionMessageLog.h"
#include "debrief/StatusMessages.h"

namespace {

// The session is fully built by the base class before run() is called on its handler.
struct Running : LifeSession {
    Running() { handler->run(); }
    // Advances in steps of 100 ms, ten frames per second, so that events due along the way are
    // handled near their time and not all in one jump: seconds(7) makes 70 frames.
    void seconds(int n) {
        for (int i = 0; i < n * 10; ++i) frame(100);
    }
};

TEST(Lifecycle, SmokeTrailEndsUnlessTheDamageGrows) {
    Running r;
    CEntity* light = r.add(28, 1);
    CEntity* heavy = r.add(28, 2);
    light->status()->applyDamage(0.3f, -1, nullEntityId);
    heavy->status()->applyDamage(0.3f, -1, nullEntityId);
    ASSERT_NE(light->status()->smokeEffect(), nullptr);
    EXPECT_EQ(light->status()->smokeEffect()->type, 1);
    // A nonzero timer goes with the trail of the lighter damage; once the trail has ended, the
    // timer reads 0 again.
    EXPECT_NE(light->status()->smokeTimer(), 0u);
    r.seconds(10);
    // Only the heavy aircraft is hit again, 10 s after the first hits. At 21 s the light one's
    // trail is over, while the other, damaged further but still alive, keeps its own.
    heavy->status()->applyDamage(0.6f, -1, nullEntityId);
    r.seconds(11);
    EXPECT_EQ(light->status()->smokeEffect(), nullptr);
    EXPECT_EQ(light->status()->smokeTimer(), 0u);
    // Heavy damage keeps its trail for good.
    EXPECT_NE(heavy->status()->smokeEffect(), nullptr);
    EXPECT_EQ(heavy->status()->lifeStatus(), MStatus::ALIVE);
}

TEST(Lifecycle, RevivalsThenTheEndOfThePlayersMission) {
    Running r;
    CMainWindow window;
    window.create();
    theMainWindow = &window;
    CEntity* player = r.addPlayer();
    // With a delay of 3 s the revival is due 8 s after the loss, between the checks at 7 s and at
    // 9 s.
    setRevivalDelay(3.0f);
    setRevivalCount(2);
    setAutoRevival(1);
    for (int life = 0; life < 2; ++life) {
        SCOPED_TRACE(life);
        player->status()->applyDamage(1.0f, 5, nullEntityId);
        ASSERT_EQ(player->status()->lifeStatus(), MStatus::KILLED);
        r.seconds(7);
        EXPECT_EQ(player->status()->lifeStatus(), MStatus::KILLED);
        r.seconds(2);
        // 5 s plus the revival delay after the loss.
        EXPECT_EQ(player->status()->lifeStatus(), MStatus::ALIVE);
        EXPECT_EQ(player->status()->controlStatus(), MStatus::PLAYER_CONTROLLED);
        EXPECT_EQ(player->status()->rwrAppearanceMode(), 1);
        // A new aircraft 18,000 from where it fell, 5000 above the ground there; it has flown
        // the flight model for up to a second since (at most 205 m/s).
        const Pose fell = player->status()->lastPose();
        const Pose now = player->motion()->getLocation(r.handler->getSimTime());
        const float dx = now.position.x - fell.position.x, dy = now.position.y - fell.position.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 18000.0f, 210.0f);
        EXPECT_NEAR(now.position.z, 5000.0f, 10.0f);
        EXPECT_EQ(player->motion()->currentMotionType(), 30);
        // A loss that is followed by a revival must not start the fade-in; that belongs to the
        // final loss further down.
        EXPECT_FALSE(SimGlobals::instance().renderBridge().fadingIn());
    }
    EXPECT_EQ(revivalsLeft(player), 0);
    // Both revivals are used up, so this third loss is final: after 8 s the player is still killed
    // and the fade-in is on.
    player->status()->applyDamage(1.0f, 5, nullEntityId);
    r.seconds(8);
    EXPECT_EQ(player->status()->lifeStatus(), MStatus::KILLED);
    EXPECT_TRUE(SimGlobals::instance().renderBridge().fadingIn());
    setAutoRevival(0);
    theMainWindow = nullptr;
}

TEST(Lifecycle, ControlChangeMessages) {
    LifeSession s;
    CEntity* e = s.add(28, 1, MStatus::ALIVE, true);
    theMissionLoader->loadMission(1, "Blue");
    MissionMessageLog* log = theMissionLoader->messageLog();
    ASSERT_NE(log, nullptr);
    const int before = log->size();
    // Only entering or leaving player control is logged. This first switch adds nothing, while the
    // next two add one message each.
    e->status()->switchControlStatus(MStatus::UNCONTROLLED);
    EXPECT_EQ(log->size(), before);
    e->status()->switchControlStatus(MStatus::PLAYER_CONTROLLED);
    e->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
    ASSERT_EQ(log->size(), before + 2);
    // The second of the two new messages, at index before + 1, is the one for leaving player
    // control, and its flag is 1.
    auto* left = dynamic_cast<PlayerControlMessage*>(log->at(before + 1));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->flag, 1);
    EXPECT_EQ(left->getSubject(), e);
}

TEST(Lifecycle, WeaponFollowCamera) {
    LifeSession s;
    CEntity* player = s.addPlayer(1);
    // The last two numbers of the id name the launching aircraft: 28, 1 is the player, and 28, 2
    // in the next line is somebody else, whose weapon must not be followed.
    CEntity* own = s.addId(EntityId(24, 5, 28, 1));
    CEntity* other = s.addId(EntityId(24, 6, 28, 2));
    theCameraManager->switchCamera(14, player, 0.0, 0, 0, true);
    const size_t pending = s.handler->pendingCount();
    s.event(82, reinterpret_cast<intptr_t>(other));
    EXPECT_TRUE(followedWeaponId().isNull());
    EXPECT_EQ(s.handler->pendingCount(), pending);
    s.event(82, reinterpret_cast<intptr_t>(own));
    EXPECT_EQ(followedWeaponId(), idOf(own));
    // Starting to follow schedules exactly one further event; the foreign weapon before it
    // scheduled none.
    EXPECT_EQ(s.handler->pendingCount(), pending + 1);
    // The second report of the followed weapon ends the following.
    s.event(83, reinterpret_cast<intptr_t>(own));
    EXPECT_TRUE(followedWeaponId().isNull());
    // A word that is no live entity is ignored.
    int notAnEntity = 0;
    s.event(82, reinterpret_cast<intptr_t>(&notAnEntity));
    EXPECT_TRUE(followedWeaponId().isNull());
    resetFollowedWeapon();
}

TEST(Lifecycle, FlightChange) {
    LifeSession s;
    theFormationsManager = new FormationsManager;
    Formation* austin = theFormationsManager->addFormation(1, 1, "Austin");
    Formation* buick = theFormationsManager->addFormation(2, 2, "Buick");
    CEntity* player = s.addPlayer(1);
    player->descriptor()->formation->formation = austin;
    austin->setMember(0, idOf(player));
    CEntity* wingman = s.add(28, 2, MStatus::ALIVE, true);
    wingman->status()->switchControlStatus(MStatus::BRAIN_CONTROLLED);
    wingman->descriptor()->formation->formation = buick;
    buick->setMember(0, idOf(wingman));
    // Switchable: a flight of the player's side led by an aircraft type the player can fly.
    player->descriptor()->side = wingman->descriptor()->side = 1;
    wingman->descriptor()->typeCode = 100;
    buick->setActive();

    const auto& lines = SimGlobals::instance().renderBridge().textLines();
    const size_t before = lines.size();
    // The numbers 5 and 0 are ignored without a word on the screen. Number 3 is accepted as a
    // flight number but no such flight was added, so it produces a text; number 2 is Buick and
    // really switches.
    s.event(161, 5);
    s.event(161, 0);
    EXPECT_EQ(playerEntity, player);
    EXPECT_EQ(lines.size(), before);
    s.event(161, 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, "This Formation does not exist in this mission");
    s.event(161, 2);
    EXPECT_EQ(lines.back().text, "Switching to Buick");
    // The leader of Buick becomes the player's aircraft, and the aircraft he left is handed to the
    // brain.
    EXPECT_EQ(playerEntity, wingman);
    EXPECT_EQ(player->status()->controlStatus(), MStatus::BRAIN_CONTROLLED);
    EXPECT_EQ(theCameraManager->getCameraType(0), 3);
    delete theFormationsManager;
    theFormationsManager = nullptr;
}

}  // namespace

namespace {

TEST(Lifecycle, WeaponFollowReturnsAfterTheTargetDelay) {
    Running r;
    CEntity* player = r.addPlayer(1);
    CEntity* target = r.add(5, 9);
    r.entities.push_back(std::make_unique<HomingWeapon>(EntityId(24, 5, 28, 1)));
    auto* near = static_cast<HomingWeapon*>(r.entities.back().get());
    FireRequest request;
    request.target = EntityRef(idOf(target));
    near->setFireRequest(request);
    player->motion()->setPose(Pose(Vec3(0, 0, 1000), EulerAngles()));
    target->motion()->setPose(Pose(Vec3(0, 0, 1000), EulerAngles()));
    // The weapon starts 500 units from its target at the same height, which is the near case that
    // the delay below applies to.
    near->motion()->setPose(Pose(Vec3(0, 500, 1000), EulerAngles()));
    ASSERT_EQ(theCameraManager->switchCamera(17, CameraTargets(near, player), 0.0, 0, 0, true), CameraManager::Switched);
    // The cast to CEntity* comes first because the word is read back as that type, and a
    // conversion through an integer makes no adjustment from derived class to base.
    r.event(82, reinterpret_cast<intptr_t>(static_cast<CEntity*>(near)));
    ASSERT_EQ(followedWeaponId(), idOf(near));
    // The camera is checked at 5 s and at 7 s, on both sides of the return at 6 s.
    r.seconds(5);
    EXPECT_EQ(theCameraManager->getCameraType(0), 17);
    r.seconds(2);
    // Back to the last cockpit view 6 s after the launch of a weapon near its target.
    EXPECT_EQ(theCameraManager->getCameraType(0), theCameraManager->getLastCockpitViewType());
    resetFollowedWeapon();
    // The missile chase the player chose himself stays.
    theCameraManager->switchCamera(16, player, r.handler->getSimTime(), 0, 0, true);
    r.event(82, reinterpret_cast<intptr_t>(static_cast<CEntity*>(near)));
    ASSERT_EQ(followedWeaponId(), idOf(near));
    // Seven seconds is past the 6 s at which the view returned before, so an unchanged camera 16
    // means that no return took place.
    r.seconds(7);
    EXPECT_EQ(theCameraManager->getCameraType(0), 16);
    resetFollowedWeapon();
}

}  // namespace
