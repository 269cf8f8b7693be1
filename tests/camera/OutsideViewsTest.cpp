/*
 * Runs the outside-view cameras and the classes that choose between them. Camera tests mostly call
 * restart, then update with a look code, a target state, a Placement to fill and a time, and
 * compare eye and angles with hand-worked values. The chooser, smart view, cycler and extra window
 * tests use a ChooserSession instead: they give view commands or notices and read camera types and
 * view names back from the manager, with frames moving the virtual clock. Heading 0 faces along y,
 * radii are negative, and a negative elevation puts the eye above the target.
 */
#include "CameraTestSupport.h"

#include <cmath>
#include <cstring>

#include "MBrain/FormationsManager.h"
#include "camera/ArcadeChaseCamera.h"
#include "camera/ChaseMissileCamera.h"
#include "camera/ChooseCameraEvent.h"
#include "camera/DualViewCamera.h"
#include "camera/EjectCamera.h"
#include "camera/GroupCamera.h"
#include "camera/LaunchCamera.h"
#include "camera/MountPointCamera.h"
#include "camera/CameraModes.h"
#include "camera/Chase2Camera.h"
#include "camera/ExtraViewWindows.h"
#include "camera/FlyByCamera.h"
#include "camera/HeadingCamera.h"
#include "camera/SmartViewDirector.h"
#include "camera/TargetChaseCamera.h"
#include "camera/TurnAroundCamera.h"
#include "camera/ViewChooser.h"
#include "kernel/Matrix4.h"

namespace {

// Pi / 180: multiplying turns degrees into the radians that Angle and the steering values use, and
// dividing turns them back. Placement angles are already in degrees.
constexpr float kDeg = 0.017453292f;

ChaseState chaseTarget(float size, float headingDegrees = 0.0f) {
    ChaseState s;
    s.location = Pose(Vec3(0, 0, 1000), EulerAngles(Angle(0), Angle(0), Angle(headingDegrees * kDeg)));
    s.attitude = s.location.angles;
    // Speed 200 along the nose, so heading 0 gives (0, 200, 0) and heading 90 gives (200, 0, 0).
    s.velocity = forwardVector(s.attitude) * 200.0f;
    s.size = size;
    return s;
}

ObjectTrackingState trackedTarget(float size, const Vec3& velocity, float headingDegrees = 0.0f) {
    ObjectTrackingState s;
    s.location = Pose(Vec3(0, 0, 1000), EulerAngles(Angle(0), Angle(0), Angle(headingDegrees * kDeg)));
    s.attitude = s.location.angles;
    s.velocity = velocity;
    s.size = size;
    return s;
}

Vec3 eyeOf(const Placement& p) { return Vec3(p.x, p.y, p.z); }

TEST(Chase2Camera, StartsBehindAndAboveClosingFromSeventyNearer) {
    CameraSession s;
    struct Case {
        float size, distance;
    } cases[] = {{10, 300}, {100, 750}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Chase2Camera chase;
        ChaseState t = chaseTarget(c.size);
        Placement p;
        chase.restart();
        chase.update(0, &t, p, 10.0);
        // For size 10 the resting distance is 300: back is 300 x cos 15 = 289.8 and up is 77.6.
        // The first eye is 70 nearer, at y = -219.8, with its height already final.
        const float back = c.distance * std::cos(15 * kDeg), up = c.distance * std::sin(15 * kDeg);
        EXPECT_NEAR(p.x, 0.0f, 1e-2);
        EXPECT_NEAR(p.y, -back + 70.0f, 0.05);
        EXPECT_NEAR(p.z, 1000.0f + up, 0.05);
        // Thirty updates bring the time to 11.5, and the limit of 11.52 leaves room for rounding
        // in the summed steps. In those 1.5 seconds the 70 units are used up.
        for (double time = 10.05; time < 11.52; time += 0.05) chase.update(0, &t, p, time);
        EXPECT_NEAR(p.y, -back, 0.05);
        EXPECT_NEAR(p.z, 1000.0f + up, 0.05);
        EXPECT_NEAR(p.pitch, -15.0f, 0.01);
        EXPECT_NEAR(p.heading, 0.0f, 0.01);
    }
}

TEST(Chase2Camera, ElevationJumpsOverTheZenithAndTheViewTurnsOver) {
    CameraSession s;
    Chase2Camera chase;
    ChaseState t = chaseTarget(10);
    Placement p;
    chase.restart();
    double time = 1.0;
    chase.update(0, &t, p, time);
    float before = 0.0f;
    // Steps the elevation down until it has passed the zenith; the time limit ends the loop if
    // that does not happen. The value in before is read ahead of each update, so it ends as the
    // last one on the near side.
    while (chase.steering().elevation > -90 * kDeg && time < 100.0) {
        before = chase.steering().elevation;
        chase.update(5, &t, p, time += 0.05);
    }
    EXPECT_GE(before / kDeg, -90.0f);
    // A step is at most 2 x 4/3 = 2.67 degrees, so the last value before the jump lies between -90
    // and -84.3. The jump lands at -94, past the zenith, and the view is then rolled by 180
    // degrees.
    EXPECT_LE(before / kDeg, -87.0f + 2.0f * 1.3333f);
    EXPECT_NEAR(chase.steering().elevation / kDeg, -94.0f, 1e-3);
    EXPECT_EQ(chase.steering().upSign, -1.0f);
    EXPECT_EQ(p.roll, 180.0f);
}

TEST(Chase2Camera, ChooserChaseLagsTheHeadingByTheYawQueue) {
    struct Case {
        const char* ini;
        int lag;
    } cases[] = {{"", 4}, {"[Chase2Camera]\nyawQueue=1\n", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lag);
        CameraSession s(c.ini);
        Chase2Camera chase;
        ChaseState t = chaseTarget(10);
        Placement p;
        chase.restart();
        double time = 1.0;
        chase.update(0, &t, p, time);
        chase.setYawDelay(true);
        chase.update(0, &t, p, time += 0.05);
        t = chaseTarget(10, 30.0f);
        int updates = 0;
        chase.update(0, &t, p, time += 0.05);
        // Counts the updates that still show the old heading after the one that first saw the
        // turn. By default there are four; with yawQueue=1 that first update already shows 30, so
        // the count is 0. The limit of 20 stops the loop if the heading does not arrive.
        while (std::fabs(p.heading - 30.0f) > 0.01f && updates < 20) {
            EXPECT_NEAR(p.heading, 0.0f, 0.01f);
            chase.update(0, &t, p, time += 0.05);
            ++updates;
        }
        EXPECT_EQ(updates, c.lag);
        EXPECT_NEAR(p.pitch, -15.0f, 0.01f);  // the frame has no pitch
        EXPECT_LE(chase.yawQueueSize(), Chase2Camera::kMaxYawQueue);
    }
}

TEST(Chase2Camera, ZoomStopsAtTheStopDistanceAndTheZoomOutLimit) {
    CameraSession s;
    Chase2Camera chase;
    ChaseState t = chaseTarget(100);
    Placement p;
    chase.restart();
    double time = 1.0;
    chase.update(0, &t, p, time);
    float nearest = -1e9f;
    for (int i = 0; i < 400; ++i) {
        chase.update(1, &t, p, time += 0.05);
        // Radius is negative, so the greatest value is the nearest approach. Over 400 updates it
        // must not come past -120, and it has to come to rest between -120 and -125 with no zoom
        // rate left.
        nearest = std::max(nearest, chase.steering().radius);
    }
    EXPECT_LE(nearest, -120.0f);
    EXPECT_GT(chase.steering().radius, -125.0f);
    EXPECT_EQ(chase.steering().zoomRate, 0.0f);
    for (int i = 0; i < 600; ++i) chase.update(2, &t, p, time += 0.05);
    EXPECT_LT(chase.steering().radius, -3000.0f);
    EXPECT_GT(chase.steering().radius, -3000.0f - 20.0f);
    EXPECT_EQ(chase.steering().zoomRate, 0.0f);
}

TEST(Chase2Camera, LongFramesMoveAtMostFourThirdsOfAStep) {
    CameraSession s;
    Chase2Camera chase;
    ChaseState t = chaseTarget(10);
    Placement p;
    chase.restart();
    double time = 1.0;
    chase.update(0, &t, p, time);
    // Thirty updates of look code 3 bring the turn to its full rate before the one that is
    // measured. A frame of 0.1 seconds then turns 2 x 4/3 = 2.67 degrees and no more.
    for (int i = 0; i < 30; ++i) chase.update(3, &t, p, time += 0.1);
    const float a = chase.steering().azimuth;
    chase.update(3, &t, p, time += 0.1);
    EXPECT_NEAR((chase.steering().azimuth - a) / kDeg, 2.0f * 1.3333f, 1e-3);
}

TEST(FlyByCamera, LayoutsInTurnAndRemoteControl) {
    CameraSession s;
    FlyByCamera flyBy;
    ObjectTrackingState t = trackedTarget(10, Vec3(0, 200, 0));
    Placement p;
    for (int layout = 0; layout < 3; ++layout) {
        // Each restart takes the next layout, 0, 1, 2 and then 0 again, so the number of restarts
        // before a check matters.
        flyBy.restart();
        flyBy.update(0, &t, p, 1.0);
        EXPECT_EQ(flyBy.layout(), layout);
        EXPECT_TRUE(flyBy.autoFlyBy());
    }
    // Layout 0 again: 700 ahead, 30 to the left, 15 up.
    flyBy.restart();
    flyBy.update(0, &t, p, 1.0);
    EXPECT_NEAR(p.x, -30.0f, 1e-3);
    EXPECT_NEAR(p.y, 700.0f, 1e-3);
    EXPECT_NEAR(p.z, 1015.0f, 1e-3);
    // Remote control: 8 percent of the way per update; the automatic view ignores the key.
    flyBy.update(1, &t, p, 1.05);
    EXPECT_NEAR(p.y, 700.0f, 1e-3);
    // With the automatic view off the same look code moves the eye: 700 x 0.92 = 644 along y and
    // -30 x 0.92 = -27.6 along x.
    flyBy.setAutoFlyBy(false);
    flyBy.update(1, &t, p, 1.1);
    EXPECT_NEAR(p.y, 700.0f * 0.92f, 1e-2);
    EXPECT_NEAR(p.x, -30.0f * 0.92f, 1e-3);
}

TEST(FlyByCamera, AFinishedPassStartsTheNextLayoutOrHandsOverToTheSmartView) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1, true, true);
    a->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    playerEntity = a;
    CameraManager& c = *s.cameras;
    a->place(Vec3(0, 0, 1000));
    ASSERT_EQ(c.switchCamera(4, a, 1.0, 0, 0, false), CameraManager::Switched);
    // The target flies on past the eye.
    double time = 1.0;
    // The aircraft moves 30 units per update and the loop stops as soon as the layout changes; 60
    // rounds would take it to y = 1770, well beyond the 700 of layout 0.
    for (int i = 0; i < 60 && static_cast<FlyByCamera*>(c.controller(4))->layout() == 0; ++i) {
        a->place(Vec3(0, float(i) * 30.0f, 1000));
        c.update(time += 0.05);
    }
    EXPECT_EQ(static_cast<FlyByCamera*>(c.controller(4))->layout(), 1);

    c.startSmartView(CameraTargets(a), time, 0);
    ASSERT_EQ(c.getCameraType(0), 4);
    EXPECT_TRUE(c.isSmartView(0));
    EXPECT_EQ(c.smartViewDirector().pendingStep(), 0u);
    for (int i = 0; i < 60 && !c.smartViewDirector().pendingStep(); ++i) {
        a->place(Vec3(0, float(i) * 30.0f, 1000));
        c.update(time += 0.05);
    }
    EXPECT_NE(c.smartViewDirector().pendingStep(), 0u);
    EXPECT_EQ(static_cast<FlyByCamera*>(c.controller(4))->layout(), 2);
}

TEST(TurnAroundCamera, SmallTargetsCircleAtFifteenSizes) {
    CameraSession s;
    TurnAroundCamera turn;
    ObjectTrackingState t = trackedTarget(5, Vec3());
    Placement p;
    turn.restart();
    turn.update(0, &t, p, 1.0);
    EXPECT_NEAR((eyeOf(p) - t.location.position).length(), 300.0f, 1e-2);
    EXPECT_NEAR(p.pitch, -25.0f, 1e-2);
    // A viewpoint handed in is kept by the next start.
    turn.setViewpoint(-35.0f, -500.0f);
    // The viewpoint is a pitch in degrees and a negative radius. The eye now stands 500 away
    // looking 35 degrees down, in place of the 300 and 25 of the first start.
    turn.restart();
    turn.update(0, &t, p, 2.0);
    EXPECT_NEAR((eyeOf(p) - t.location.position).length(), 500.0f, 1e-2);
    EXPECT_NEAR(p.pitch, -35.0f, 1e-2);
}

TEST(HeadingCamera, CaptionCountsRoundTheCircle) {
    struct Case {
        int degrees;
        const char* text;
    } cases[] = {{-1, "359N"}, {361, "  1N"}, {0, "  0N"}, {360, "360N"}, {-361, "359N"}, {45, " 45N"}};
    // The number is padded to three places and brought into 0 to 360: 361 becomes 1 and -361
    // becomes 359, while 360 itself stays 360 and 0 stays 0.
    for (const Case& c : cases) {
        char out[48];
        HeadingCamera::caption(c.degrees, "N", out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.degrees;
    }
    CameraSession s("[HeadingCamera]\ninitialAzimuth=30\n[CameraManager]\norbitCamDirection=deg\n");
    HeadingCamera orbit;
    ObjectTrackingState t = trackedTarget(10, Vec3());
    Placement p;
    orbit.restart();
    orbit.update(0, &t, p, 1.0);
    EXPECT_STREQ(orbit.orbitLabel(), " 30deg");
}

TEST(ArcadeChaseCamera, NeverNearerThanSeventyFiveAndSlowTargetsAlongTheNose) {
    CameraSession s;
    ArcadeChaseCamera action;
    // Standing still, nose east: the eye is west of it.
    ObjectTrackingState t = trackedTarget(10, Vec3(), 90.0f);
    Placement p;
    action.restart();
    double time = 1.0;
    action.update(0, &t, p, time);
    // Two seconds of updates let the eye settle. With no velocity the direction comes from the
    // heading, so at 90 degrees the eye ends 300 x cos 15 = 289.8 west of the target.
    for (int i = 0; i < 40; ++i) action.update(0, &t, p, time += 0.05);
    EXPECT_NEAR(p.x, -300.0f * std::cos(15 * kDeg), 0.1);
    EXPECT_NEAR(p.y, 0.0f, 0.1);
    EXPECT_NEAR(p.heading, 90.0f, 1.0f);
    for (int i = 0; i < 400; ++i) {
        action.update(1, &t, p, time += 0.05);
        ASSERT_LE(action.steering().radius, -75.0f);
    }
    EXPECT_FLOAT_EQ(action.steering().radius, -75.0f);
}

// A player-controlled aircraft at 1000 units up and two wingmen, in one formation.
struct ChooserSession : CameraSession {
    ChooserSession() {
        player = add(28, 1, true, true);
        player->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
        player->place(Vec3(0, 0, 1000));
        playerEntity = player;
        handler->run();
    }
    void formation(const std::vector<CEntity*>& members) {
        // Makes a formations manager only when there is none and keeps it for a later call, which
        // adds formation 1 again with the new member list.
        if (!theFormationsManager) theFormationsManager = (ownFormations = std::make_unique<FormationsManager>()).get();
        FormationDescriptor d;
        d.number = 1;
        d.name = "Austin";
        d.callsign = 1;
        for (CEntity* m : members) {
            d.members.push_back(m->descriptor()->id);
            d.firstTargets.push_back(nullEntityId);
            d.secondTargets.push_back(nullEntityId);
        }
        Formation* f = theFormationsManager->addFormation(d);
        for (size_t i = 0; i < members.size(); ++i) {
            FormationMembership* m = members[i]->descriptor()->formation;
            m->originalSlot = m->position = m->reportedSlot = int(i);
            m->formation = f;
        }
    }
    CameraTestEntity* wingman(int seq) {
        CameraTestEntity* w = add(28, seq, true, true);
        w->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        w->place(Vec3(float(seq) * 100.0f, 0, 1000));
        return w;
    }
    ~ChooserSession() {
        // Clears the global while the owned manager still exists, as the member is destroyed after
        // this body. A manager that was there before is left alone.
        if (ownFormations) theFormationsManager = nullptr;
    }
    void frames(double seconds) {
        // Twenty steps of 50 ms make a second. Adding 0.5 rounds the count, so 3.8 seconds is 76
        // steps even if the product comes out just under.
        for (int i = 0; i < int(seconds * 20.0 + 0.5); ++i) {
            plat::time::advanceVirtualMs(50);
            handler->stepFrame();
        }
    }
    CameraTestEntity* player = nullptr;
    std::unique_ptr<FormationsManager> ownFormations;
};

TEST(ViewChooser, ViewsOnlyForThePlayersAircraftAndTheirNames) {
    ChooserSession s;
    ViewChooser chooser;
    CameraManager& c = *s.cameras;
    struct Case {
        int command, type, name;
    } cases[] = {{8, 15, 7}, {7, 20, 13}, {21, 4, 14}, {31, 21, 22}, {32, 14, 16}, {33, 19, 17}, {1, 6, 0}};
    // One row per command: the camera type it must bring up and the number of its view name.
    // Command 8, for example, gives type 15 with name 7.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.command);
        EXPECT_TRUE(chooser.chooseView(0, k.command));
        EXPECT_EQ(c.getCameraType(0), k.type);
        EXPECT_EQ(c.lastViewCommand(), k.command);
        EXPECT_EQ(c.getViewName(0), c.viewNameText(k.name));
    }
    // The chase command leaves the level, late-turning chase.
    chooser.chooseView(0, 8);
    EXPECT_TRUE(c.chaseCamera().yawDelay());
    // The fly-by command again: remote control, then automatic again.
    chooser.chooseView(0, 21);
    ASSERT_TRUE(chooser.chooseView(0, 21));
    EXPECT_FALSE(c.flyByCamera().autoFlyBy());
    EXPECT_EQ(c.getViewName(0), c.viewNameText(15));
    chooser.chooseView(0, 21);
    EXPECT_TRUE(c.flyByCamera().autoFlyBy());
    // Action view: the arcade mode flips while it is shown, and is set again from elsewhere.
    chooser.chooseView(0, 7);
    EXPECT_TRUE(c.arcadeCamera().arcadeMode());
    chooser.chooseView(0, 7);
    EXPECT_FALSE(c.arcadeCamera().arcadeMode());
    chooser.chooseView(0, 8);
    chooser.chooseView(0, 7);
    EXPECT_TRUE(c.arcadeCamera().arcadeMode());
    // No target: the target and threat views do nothing; unknown commands neither.
    EXPECT_FALSE(chooser.chooseView(0, 11));
    EXPECT_FALSE(chooser.chooseView(0, 28));
    EXPECT_FALSE(chooser.chooseView(0, 99));
    // Not flying the aircraft: nothing.
    s.player->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
    EXPECT_FALSE(chooser.chooseView(0, 8));
    // Type 20 is left from the last command that worked, 7. The four refused ones, 11, 28, 99 and
    // 8, changed nothing.
    EXPECT_EQ(c.getCameraType(0), 20);
}

TEST(SmartView, WithNothingToShowFlyByFrontChaseAndRoundAgain) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    ViewChooser chooser;
    auto switches = s.listen(12);
    ASSERT_TRUE(chooser.chooseView(0, 34));
    EXPECT_EQ(c.getCameraType(0), 4);
    EXPECT_TRUE(c.isSmartView(0));
    EXPECT_EQ(c.getViewName(0), c.viewNameText(12));
    // The fly-by's end hands over.
    c.smartViewDirector().schedule(CameraTargets(s.player), s.handler->getSimTime(), 5);
    s.frames(0.1);
    EXPECT_EQ(c.getCameraType(0), 14);
    EXPECT_EQ(c.smartViewDirector().state(), 5);
    s.frames(3.8);
    EXPECT_EQ(c.getCameraType(0), 14);
    Pose eye;
    c.getCameraPlacement(eye, 0);
    EXPECT_NEAR((eye.position - Vec3(0, 0, 1000)).length(), 400.0f, 1.0f);
    EXPECT_NEAR(eye.angles.pitch.value() / kDeg, -45.0f, 0.5f);
    // The front view has been up for about 3.9 seconds and is still there; within these 0.2 more
    // the director goes on to the chase view.
    s.frames(0.2);
    EXPECT_EQ(c.getCameraType(0), 15);
    EXPECT_EQ(c.smartViewDirector().state(), 0);
    s.frames(3.2);
    EXPECT_EQ(c.getCameraType(0), 15);
    // Round again: a fly-by (here a dolly, which leaves the standing aircraft at once).
    s.frames(0.4);
    ASSERT_GE(switches->size(), 4u);
    EXPECT_EQ(std::vector<int>(switches->begin(), switches->begin() + 4), (std::vector<int>{4, 14, 15, 4}));
    EXPECT_TRUE(c.isSmartView(0));
    // Any manual view ends it: the next steps do nothing.
    chooser.chooseView(0, 33);
    c.smartViewDirector().schedule(CameraTargets(s.player), s.handler->getSimTime(), 5);
    // Command 33 has shown type 19, which does not count as a smart view, so the step scheduled
    // for state 5 must leave it there.
    s.frames(0.2);
    EXPECT_EQ(c.getCameraType(0), 19);
}

TEST(SmartView, AlertsTakeOverAndStaleStepsDoNothing) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    CameraTestEntity* missile = s.add(40, 1);
    missile->place(Vec3(0, 5000, 1000));
    CameraTestEntity* weapon = s.add(40, 2);
    weapon->place(Vec3(0, 50, 1000));
    c.startSmartView(CameraTargets(s.player), 1.0, 0);
    SmartViewDirector& d = c.smartViewDirector();
    // A release: the weapon view follows it.
    c.notifySmartView(CameraTargets(s.player, weapon), 8);
    // Notice 8 carries the player and the weapon and gives type 17; notice 9 carries the missile
    // and the player and gives type 16. State 9 ranks above 8, so a later release changes neither
    // state nor view.
    EXPECT_EQ(d.state(), 8);
    EXPECT_EQ(c.getCameraType(0), 17);
    // A missile at the player takes over; a release is then ignored.
    c.notifySmartView(CameraTargets(missile, s.player), 9);
    EXPECT_EQ(d.state(), 9);
    EXPECT_EQ(c.getCameraType(0), 16);
    EXPECT_EQ(c.getViewName(0), c.viewNameText(21));
    c.notifySmartView(CameraTargets(s.player, weapon), 8);
    EXPECT_EQ(d.state(), 9);
    EXPECT_EQ(c.getCameraType(0), 16);
    // A normal step arriving in state 8 does nothing.
    d.setState(8);
    c.switchCamera(17, CameraTargets(weapon, s.player), s.handler->getSimTime(), 0, 0, false);
    // Marks the slot as a smart view after the plain switch, so that it is state 8 that holds back
    // the step, and not a slot outside the smart view.
    c.markSmartView(0);
    d.schedule(CameraTargets(s.player), s.handler->getSimTime(), 5);
    s.frames(0.1);
    EXPECT_EQ(c.getCameraType(0), 17);
    EXPECT_EQ(d.state(), 8);
}

TEST(ViewCycler, PadlockWingmenInTurnSkippingThePlayer) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    ViewChooser chooser;
    // Alone: the command falls back to the formation view; the cycler itself does nothing.
    s.formation({s.player});
    EXPECT_EQ(chooser.cycler().cycleView(3, ViewCycler::PadlockWingman, s.player, 0), 0);
    EXPECT_EQ(c.getCameraType(0), 0);
    // Two wingmen make the cycle. The player is in the formation too but is passed over, so three
    // commands give the first, the second and the first again, as the second target of type 2 with
    // the player as the first.
    CameraTestEntity* a = s.wingman(2);
    CameraTestEntity* b = s.wingman(3);
    s.formation({s.player, a, b});
    CEntity* seen[3] = {};
    for (CEntity*& e : seen) {
        ASSERT_TRUE(chooser.chooseView(0, 25));
        EXPECT_EQ(c.getCameraType(0), 2);
        int type = 0;
        CEntity *first = nullptr, *second = nullptr;
        c.getCurrentCamera(type, first, second);
        EXPECT_EQ(first, s.player);
        e = second;
    }
    EXPECT_EQ(seen[0], a);
    EXPECT_EQ(seen[1], b);
    EXPECT_EQ(seen[2], a);
    EXPECT_EQ(c.getViewName(0), c.viewNameText(18));
}

TEST(ViewCycler, ChaseCommandStaysInTheChaseViewWithoutMountPoints) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    ViewChooser chooser;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(chooser.chooseView(0, 6));
        EXPECT_EQ(c.getCameraType(0), 15);
        EXPECT_EQ(c.getViewName(0), c.viewNameText(7));
    }
}

TEST(ExtraViewWindows, WindowsReusedHiddenShownAndForgotten) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    ExtraViewWindows w;
    // A first argument of 1 opens the view in an extra window and 0 hides it. Window 0 shows
    // camera slot 2 and window 1 shows slot 3, apart from the main view in slot 0.
    w.onViewCommand(1, 8);
    ASSERT_TRUE(w.isOpen(0));
    EXPECT_EQ(c.getCameraType(2), 15);
    EXPECT_EQ(c.getViewName(2), c.viewNameText(7));
    // The same view again reuses its window; another takes the second.
    w.onViewCommand(1, 8);
    EXPECT_FALSE(w.isOpen(1));
    w.onViewCommand(1, 33);
    ASSERT_TRUE(w.isOpen(1));
    EXPECT_EQ(c.getCameraType(3), 19);
    // Hide all, show all: exactly those two come back, asked of the chooser again.
    w.toggleWindow(ExtraViewWindows::kAll, true);
    EXPECT_FALSE(w.isOpen(0));
    EXPECT_FALSE(w.isOpen(1));
    EXPECT_FALSE(c.isSlotActive(2));
    w.toggleWindow(ExtraViewWindows::kAll, true);
    EXPECT_TRUE(w.isOpen(0));
    EXPECT_TRUE(w.isOpen(1));
    EXPECT_EQ(c.getCameraType(3), 19);
    // One closed on its own stays closed through hide-all and show-all.
    w.toggleWindow(1, true);
    w.toggleWindow(ExtraViewWindows::kAll, true);
    w.toggleWindow(ExtraViewWindows::kAll, true);
    EXPECT_TRUE(w.isOpen(0));
    EXPECT_FALSE(w.isOpen(1));
    // Hiding a view no window shows still brings it to the main view.
    w.onViewCommand(0, 7);
    EXPECT_EQ(c.getCameraType(0), 20);
    EXPECT_TRUE(w.isOpen(0));
    // Hiding the chase view closes its window and moves it to the main view.
    w.onViewCommand(0, 8);
    EXPECT_FALSE(w.isOpen(0));
    // A type can be shown in one slot at a time, so window 0 has to give up type 15 before the
    // main view can take it.
    EXPECT_EQ(c.getCameraType(0), 15);
}


TEST(ChaseMissileCamera, WithoutATargetFifteenDegreesOffTheMissilesHeading) {
    CameraSession s;
    ChaseMissileCamera cam;
    MissileChaseState m;
    m.positionA = Vec3(0, 0, 1000);
    m.attitudeA = EulerAngles(Angle(0), Angle(0), Angle(60 * kDeg));
    m.size = 4;
    Placement p;
    cam.restart();
    double time = 1.0;
    cam.update(0, &m, p, time);
    // Without a target the azimuth goal is the missile's heading plus 15: 60 + 15 = 75 degrees.
    // Two seconds of updates are enough to reach it, with the radius at -100.
    for (int i = 0; i < 40; ++i) cam.update(0, &m, p, time += 0.05);
    EXPECT_FALSE(cam.userControl());
    EXPECT_NEAR(cam.steering().azimuth / kDeg, 75.0f, 1e-3);
    EXPECT_NEAR(p.heading, 75.0f, 0.01);
    EXPECT_NEAR(cam.steering().radius, -100.0f, 1e-3);
}

TEST(ChaseMissileCamera, FromTheEjectViewAheadOfTheMissileThenBackingAndClimbing) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    CameraTestEntity* missile = s.add(40, 1);
    missile->place(Vec3(0, 100, 1000), 0, 0, 0.5f);
    // The eject view, type 18, is shown first because the start of type 16 depends on the view it
    // follows. Coming from there, the eye begins only 15 units from the missile, ahead of it and
    // 25 degrees up.
    ASSERT_EQ(c.switchCamera(18, CameraTargets(s.player, s.player), 1.0, 0, 0, false), CameraManager::Switched);
    ASSERT_EQ(c.switchCamera(16, missile, 1.05, 0, 0, false), CameraManager::Switched);
    const auto& cam = *static_cast<ChaseMissileCamera*>(c.controller(16));
    Pose eye;
    c.getCameraPlacement(eye, 0);
    const Vec3 d = eye.position - Vec3(0, 100, 1000);
    EXPECT_NEAR(d.length(), 15.0f, 1e-3);
    EXPECT_NEAR(std::asin(d.z / d.length()) / kDeg, 25.0f, 1e-3);
    EXPECT_NEAR(std::atan2(d.x, d.y), 0.5f, 1e-4);  // ahead, along the missile's heading
    const float r = cam.steering().radius, e = cam.steering().elevation;
    c.update(1.1);
    // One update backs the eye off by 0.1 and lowers the elevation value by 0.3 degrees. As
    // negative elevation is above the target, the eye moves both away and up.
    EXPECT_NEAR(cam.steering().radius, r - 0.1f, 1e-4);
    EXPECT_NEAR((cam.steering().elevation - e) / kDeg, -0.3f, 1e-4);
    EXPECT_GT(cam.steering().azimuthRate, 0.0f);  // orbiting
}

TEST(LaunchCamera, ReleaseEasesFromThePylonViewInAFifthOfASecond) {
    CameraSession s;
    LaunchCamera cam;
    LaunchState w;
    w.followedLocation = Pose(Vec3(0, 0, 1000), EulerAngles());
    w.followedAttitude = w.followedLocation.angles;
    Placement p;
    cam.restart();
    cam.update(0, &w, p, 1.0);
    EXPECT_NEAR(p.y, 100.0f, 1e-3);  // ahead of the pylon, looking back
    EXPECT_NEAR(std::fabs(p.heading), 180.0f, 1e-2);
    // The release is first seen at time 1.1. By 1.3 the ease is over and the eye is at its goal:
    // azimuth 15, elevation -8, radius -100.
    w.launched = 1;
    cam.update(0, &w, p, 1.1);
    const float half = cam.steering().azimuth;
    cam.update(0, &w, p, 1.3);
    EXPECT_NEAR(cam.steering().azimuth / kDeg, 15.0f, 1e-3);
    EXPECT_NEAR(cam.steering().elevation / kDeg, -8.0f, 1e-3);
    EXPECT_NEAR(cam.steering().radius, -100.0f, 1e-3);
    // Halfway through, the ease is at half the turn from behind the pylon view to the goal.
    EXPECT_GT(std::fabs(half / kDeg), 15.0f);
    EXPECT_LT(std::fabs(half / kDeg), 180.0f);
}

TEST(EjectCamera, BeforeTheUserSteersTheEyeStaysEightDegreesUp) {
    CameraSession s;
    EjectCamera cam;
    EjectState e;
    e.objectType = 40;
    e.positionA = Vec3(0, 0, 1000);
    Placement p;
    // The aircraft far above and far below the seat: the elevation never rises over -8 degrees.
    for (float bz : {3000.0f, 100.0f}) {
        // The seat is at height 1000, so the aircraft is 2000 above it in the first round and 900
        // below it in the second.
        e.positionB = Vec3(0, 500, bz);
        cam.restart();
        double time = 1.0;
        for (int i = 0; i < 60; ++i) {
            cam.update(0, &e, p, time += 0.05);
            // Negative elevation means the eye is above, so -8 or less keeps it at least 8 degrees
            // up. At 400 units that is 400 x sin 8 = 56 above the seat.
            ASSERT_LE(cam.steering().elevation / kDeg, -8.0f + 1e-4);
        }
        EXPECT_NEAR(cam.steering().radius, -400.0f, 1e-3);
        EXPECT_GT(p.z, 985.0f);
    }
    EXPECT_FALSE(cam.userControl());
    cam.update(3, &e, p, 10.0);
    EXPECT_TRUE(cam.userControl());
}

TEST(GroupCamera, WeightedCentreAndTheLoneLeader) {
    struct Case {
        const char* ini;
        int count;
        Vec3 eye;
    } cases[] = {
        {"", 3, Vec3(-80, -10, 0)},
        {"", 1, Vec3(40, 55, 40)},
        {"[GroupCamera]\nleaderWeight=0\n", 1, Vec3(40, 55, 40)},
        {"[GroupCamera]\nleaderWeight=-4\n", 1, Vec3(40, 55, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        CameraSession s(c.ini);
        GroupCamera cam;
        GroupState g;
        g.count = c.count;
        for (int i = 0; i < 3; ++i) g.locations[i].position = Vec3(10.0f * float(i), 0, 0);
        Placement p;
        // With leader weight 0 and one member the weights add up to 0. The eye must still be the
        // same as with the default weight, and the angles finite rather than the result of a
        // division by zero.
        cam.update(0, &g, p, 1.0);
        EXPECT_NEAR(p.x, c.eye.x, 1e-3);
        EXPECT_NEAR(p.y, c.eye.y, 1e-3);
        EXPECT_NEAR(p.z, c.eye.z, 1e-3);
        EXPECT_TRUE(std::isfinite(p.pitch) && std::isfinite(p.heading));
    }
    // With leader weight 2 the centre is at 7.5: the eye looks back east at the group.
    CameraSession s;
    GroupCamera cam;
    GroupState g;
    g.count = 3;
    for (int i = 0; i < 3; ++i) g.locations[i].position = Vec3(10.0f * float(i), 0, 0);
    Placement p;
    cam.update(0, &g, p, 1.0);
    EXPECT_NEAR(p.heading, 90.0f, 1e-3);
}

TEST(DualViewCamera, StretchGrowsWithTheFirstObjectsSize) {
    CameraSession s;
    struct Case {
        float size, stretch;
    } cases[] = {{200, 3.5f}, {80, 2.0f}, {40, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        DualViewCamera cam;
        DualState d;
        d.locationA.position = Vec3(0, 0, 1000);
        d.locationB.position = Vec3(0, 1000, 1000);
        d.spread = c.size;
        Placement p;
        cam.clearOpeningZoom();
        cam.restart();
        cam.update(0, &d, p, 1.0);
        // Size 40 gives stretch 1 and 80 gives 2, but 200 gives 3.5 and not 5. The eye stands 100
        // x stretch behind the first object: 350, 200 and 100 units in the order of the cases.
        EXPECT_NEAR(p.y, -100.0f * c.stretch, 1e-3);
        EXPECT_NEAR(p.x, 50.0f, 1e-3);
        EXPECT_TRUE(cam.openingZoom());
    }
}

TEST(ObjectCamera, FliesInToHalfTheSizeThenTheCockpit) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(3, s.player, 1.0, 0, 0, false), CameraManager::Switched);
    ViewController& cam = *c.controller(3);
    ObjectTrackingState t = trackedTarget(40, Vec3(0, 200, 0));
    t.subject = s.player;
    Placement p;
    cam.restart();
    cam.update(0, &t, p, 1.0);
    EXPECT_NEAR((eyeOf(p) - t.location.position).length(), 2000.0f, 1e-1);
    // Just short of two seconds the eye is at half the size, 40 / 2 = 20 units, 5 degrees up, and
    // type 3 is still shown. The update at a full two seconds switches to type 6.
    cam.update(0, &t, p, 2.99999);
    const Vec3 d = eyeOf(p) - t.location.position;
    EXPECT_NEAR(d.length(), 20.0f, 0.1f);
    EXPECT_NEAR(std::asin(d.z / d.length()) / kDeg, 5.0f, 0.05f);
    EXPECT_EQ(c.getCameraType(0), 3);
    cam.update(0, &t, p, 3.0);
    EXPECT_EQ(c.getCameraType(0), 6);
}

TEST(MountPointCamera, LookCodesStepRoundTheFourViewpoints) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    MountPointCamera& cam = *static_cast<MountPointCamera*>(c.controller(9));
    MountPointState m;
    m.position = Vec3(0, 0, 1000);
    // Viewpoint i has its eye at x = i + 1, so the x of the placement tells which one is in use.
    for (int i = 0; i < 4; ++i) m.eyePoints[i] = Vec3(float(i + 1), 0, 0), m.lookPoints[i] = Vec3(float(i + 1), 10, 0);
    Placement p;
    cam.restart();
    cam.update(0, &m, p, 1.0);
    EXPECT_EQ(cam.viewIndex(), 0);
    EXPECT_EQ(c.getViewName(0), c.viewNameText(8));
    // Codes 22 and 23 both go one viewpoint on, but a code repeated from the update before does
    // not step again. The indices are therefore 1, 1, 2, 3 and, after the fourth viewpoint, 0.
    const int codes[] = {22, 22, 23, 22, 23};
    const int index[] = {1, 1, 2, 3, 0};
    for (int i = 0; i < 5; ++i) {
        cam.update(codes[i], &m, p, 1.0 + 0.05 * (i + 1));
        EXPECT_EQ(cam.viewIndex(), index[i]) << i;
        EXPECT_EQ(c.getViewName(0), c.viewNameText(8 + index[i]));
        EXPECT_NEAR(p.x, float(index[i] + 1), 1e-4);
    }
}

TEST(ChooseCameraEvent, ReturnsFromTheWeaponViewOnlyOnceTheWeaponIsDone) {
    ChooserSession s;
    CameraManager& c = *s.cameras;
    CameraTestEntity* weapon = s.add(40, 1);
    weapon->place(Vec3(0, 100, 1000));
    ASSERT_EQ(c.switchCamera(15, s.player, 1.0, 0, 0, false), CameraManager::Switched);
    ChooseCameraEvent(6, s.player, weapon).execute();
    EXPECT_EQ(c.getCameraType(0), 15);
    // The front and missile-chase views stay even once the weapon is done.
    for (int chosen : {14, 16}) {
        ASSERT_EQ(c.switchCamera(chosen, CameraTargets(weapon, s.player), 1.0, 0, 0, false), CameraManager::Switched);
        ChooseCameraEvent(6, s.player, nullptr).execute();
        EXPECT_EQ(c.getCameraType(0), chosen);
    }
    ASSERT_EQ(c.switchCamera(17, CameraTargets(weapon, s.player), 1.0, 0, 0, false), CameraManager::Switched);
    // Type 17 is left for type 6 when the event names the weapon, and type 12 below when it names
    // none.
    ChooseCameraEvent(6, s.player, weapon).execute();
    EXPECT_EQ(c.getCameraType(0), 6);
    ASSERT_EQ(c.switchCamera(12, s.player, 2.0, 0, 0, false), CameraManager::Switched);
    ChooseCameraEvent(6, s.player, nullptr).execute();
    EXPECT_EQ(c.getCameraType(0), 6);
    EXPECT_EQ(ChooseCameraEvent(6, s.player, nullptr).describe(), "Choose Camera event.");
}

}  // namespace
