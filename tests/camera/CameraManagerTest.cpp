/*
 * Drives the camera manager of a started session through switches, updates and closes, and checks
 * what it reports for its view slots. Tests build a CameraSession, add entities with or without
 * motion, and call switchCamera with a type, targets, time, slot, callback value and notify flag.
 * Times are passed in by hand, so intervals and velocities can be worked out exactly. Cursor,
 * render bridge and model registry belong to the whole process; tests that change the cursor or
 * the registry put them back at the end.
 */
#include "CameraTestSupport.h"

#include <cmath>

#include "CEntity/EntityVisualSettings.h"
#include "CockpitRender/RenderBridge.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "visuals/GraphicObject.h"
#include "visuals/ModelRegistry.h"
#include "visuals/ViewSet.h"
#include "SimUnit/SimGlobals.h"
#include "camera/CameraModes.h"
#include "camera/TVCamera.h"
#include "platform/video/ui.h"

namespace {

TEST(CameraManager, TypeShownInAnotherSlotIsRefusedButTakesTheCallbackValue) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(6, a, 1.0, 0, 0, false), CameraManager::Switched);
    ASSERT_EQ(c.switchCamera(15, a, 1.0, 2, 0, false), CameraManager::Switched);
    // Slot 2 already holds type 15 and a type can be shown in one slot at a time, so slot 0 keeps
    // type 6. The callback value is stored despite the refusal: it ends as 7, not the 0 of the
    // first switch.
    EXPECT_EQ(c.switchCamera(15, a, 1.0, 0, 7, false), CameraManager::ShownElsewhere);
    EXPECT_EQ(c.getCameraType(0), 6);
    EXPECT_EQ(c.getCurrentType(), 6);
    EXPECT_EQ(c.callbackValue(0), 7);
    // Once slot 2 closes, slot 0 may show it.
    c.closeView(2);
    EXPECT_EQ(c.switchCamera(15, a, 1.0, 0, 3, false), CameraManager::Switched);
    EXPECT_EQ(c.getCameraType(0), 15);
}

TEST(CameraManager, ModeThatCannotStartAnswersTwoAndStopsTheCameras) {
    CameraSession s;
    CameraTestEntity* moving = s.add(28, 1);
    CameraTestEntity* still = s.add(30, 2, false);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(15, moving, 1.0, 0, 0, false), CameraManager::Switched);
    // An entity made without motion cannot start type 6. The refusal does not bring back the
    // earlier view: slot 0 goes inactive and updates stop, while the current type still reads 15
    // from the last switch that worked.
    EXPECT_EQ(c.switchCamera(6, still, 2.0, 0, 0, false), CameraManager::Refused);
    EXPECT_FALSE(c.isSlotActive(0));
    EXPECT_EQ(c.getCurrentType(), 15);
    EXPECT_FALSE(c.isRunning());
    // The tracking mode starts on it, and its first update finds no motion.
    EXPECT_EQ(c.switchCamera(4, still, 3.0, 0, 0, false), CameraManager::Switched);
    EXPECT_EQ(c.getCameraType(0), 4);
    // The switch itself still answers Switched, because the stop comes from the update that runs
    // inside it, after the mode has started.
    EXPECT_FALSE(c.isRunning());
}

TEST(CameraManager, UpdateIntervalsAndEyeVelocity) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    a->place(Vec3(100, 200, 300));
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(6, a, 4.0, 0, 0, false), CameraManager::Switched);
    // The switch runs the first update at once, from a last time of -1.
    EXPECT_DOUBLE_EQ(c.frameInterval(), 5.0);
    Vec3 v;
    c.getCameraVelocity(v, 0);
    // The eye goes from x = 0 to 100, so over the 5-second interval its speed is 20. The next
    // update moves it 10 units in 1 second and gives 10.
    EXPECT_FLOAT_EQ(v.x, 100.0f / 5.0f);
    a->place(Vec3(110, 200, 300));
    c.update(5.0);
    EXPECT_DOUBLE_EQ(c.frameInterval(), 1.0);
    c.getCameraVelocity(v, 0);
    EXPECT_FLOAT_EQ(v.x, 10.0f);
    // The same time again does nothing.
    a->place(Vec3(500, 200, 300));
    c.update(5.0);
    Pose eye;
    c.getCameraPlacement(eye, 0);
    EXPECT_FLOAT_EQ(eye.position.x, 110.0f);
    // After a reset an update at time 0 runs with no interval: the eye stands still.
    c.reset();
    ASSERT_EQ(c.switchCamera(6, a, 0.0, 0, 0, false), CameraManager::Switched);
    // The switch has already run an update at time 0. Without this second reset the update below
    // would count as the same time again and be skipped.
    c.reset();
    c.setRunning(true);
    c.update(0.0);
    EXPECT_DOUBLE_EQ(c.frameInterval(), 0.0);
}

TEST(CameraManager, SwitchNotifiesAndNamesTheEvent) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    auto switches = s.listen(CameraSwitchRecord::kEventId);
    CameraManager& c = *s.cameras;
    c.switchCamera(11, a, 1.0, 0, 0, true);
    c.switchCamera(6, a, 1.0, 0, 0, false);
    c.switchCamera(6, a, 1.0, 0, 0, true);
    EXPECT_EQ(*switches, (std::vector<int>{11, 6}));
    // Three switches gave two records, because the middle one passes false as its last argument.
    // The third went from type 6 to type 6, so the previous type is 6 and not 11.
    EXPECT_EQ(c.getPreviousType(), 6);
    EXPECT_EQ(c.getLastCockpitViewType(), 6);
    // Type 2 is given two targets here. It counts as a cockpit camera but is not stored as the
    // last cockpit view, which stays 6.
    c.switchCamera(2, CameraTargets(a, s.add(28, 2)), 1.0, 0, 0, false);
    EXPECT_EQ(c.getLastCockpitViewType(), 6);
    EXPECT_TRUE(c.isCockpitCameraCurrent());
}

TEST(CameraManager, MousePanningAtTheEdgesAndByMovement) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    auto looks = s.listen(13);
    CameraManager& c = *s.cameras;
    const plat::ui::Point screen = plat::ui::screenSize();
    ASSERT_GT(screen.x, 0);
    // Screen points chosen to land on exact 1024 x 768 positions.
    auto at = [&](int x, int y) { plat::ui::setCursorPos(plat::ui::Point{x * screen.x / 1024, y * screen.y / 768}); };
    at(50, 400);
    ASSERT_EQ(c.switchCamera(15, a, 1.0, 0, 0, false), CameraManager::Switched);
    looks->clear();
    // Moving straight down at x = 50: not the left edge, the vertical move pans down.
    at(50, 402);
    c.update(2.0);
    EXPECT_EQ(*looks, std::vector<int>{6});
    // x = 49 with any movement is the left edge.
    at(49 * screen.x / 1024 == 50 * screen.x / 1024 ? 48 : 49, 402);
    // The move above falls back to 48 on screen widths where 49 and 50 share a pixel, since the
    // mouse would otherwise stand still. At 900 wide both give 43, and 48 gives 42.
    c.update(3.0);
    EXPECT_EQ(looks->back(), 3);
    EXPECT_EQ(c.lookDirection(), 3);
    // A still mouse ends the panning once.
    looks->clear();
    c.update(4.0);
    c.update(5.0);
    EXPECT_EQ(*looks, std::vector<int>{0});
    // The cockpit view never pans.
    c.switchCamera(6, a, 6.0, 0, 0, false);
    looks->clear();
    at(10, 10);
    c.update(7.0);
    EXPECT_TRUE(looks->empty());
    // The cursor position outlives the test, so it is dropped here to keep later tests from
    // starting at an old point.
    plat::ui::forgetCursorPos();
}

// The flight's window sits in the middle of a larger desktop: the mouse, moved over the window
// as the host reports it, pans at the window's own edges.
TEST(CameraManager, MousePanningTakesTheEdgesOfTheFlightsWindow) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    auto looks = s.listen(13);
    CameraManager& c = *s.cameras;
    plat::ui::CreateParams p;
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    p.rect = plat::ui::Rect{112, 84, 912, 684};
    plat::ui::Handle window = plat::ui::createWindow(p);
    ASSERT_TRUE(window);
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    bridge.init(window, 800, 600);
    ASSERT_EQ(bridge.viewWindow(), window);
    auto moveTo = [&](int x, int y) {
        plat::ui::Message m;
        m.window = window;
        m.msg = plat::ui::WM_MOUSEMOVE;
        // A mouse message carries y in the high 16 bits and x in the low 16, both measured from
        // the window's corner: x = 5, y = 300 becomes 0x012C0005.
        m.lParam = intptr_t((uint32_t(y) << 16) | uint32_t(x));
        plat::ui::dispatch(m);
    };
    ASSERT_EQ(c.switchCamera(15, a, 1.0, 0, 0, false), CameraManager::Switched);
    // Vertical moves a few pixels in from each side edge, then horizontal ones near the top and
    // bottom: each edge wins over the direction of the move.
    struct Case {
        int x0, y0, x1, y1, look;
    } const cases[] = {{5, 300, 5, 302, 3}, {795, 300, 795, 302, 4}, {400, 5, 402, 5, 5}, {400, 595, 402, 595, 6},
                       // Inside the thresholds (40 px of 800 is 51 of 1024) the move decides.
                       {41, 300, 41, 302, 6}};
    double t = 2.0;
    for (const Case& k : cases) {
        // A case needs two updates: the first only sets the point the move is measured from, and
        // clearing the log afterwards leaves the one code under test. The time goes up by 1 per
        // call because an update at an unchanged time is skipped.
        moveTo(k.x0, k.y0);
        c.update(t++);
        looks->clear();
        moveTo(k.x1, k.y1);
        c.update(t++);
        EXPECT_EQ(*looks, std::vector<int>{k.look}) << k.x1 << "," << k.y1;
    }
    // The bridge lets go of the window before it is destroyed, so that it does not keep a handle
    // that no longer exists.
    bridge.init(nullptr, 800, 600);
    plat::ui::destroyWindow(window);
    plat::ui::forgetCursorPos();
}

TEST(CameraManager, ZoomAndSlotsLeftAlone) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    CameraTestEntity* b = s.add(28, 2);
    CameraManager& c = *s.cameras;
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    // Zoom 2 on viewport 0 halves its field of view from 50 to 25. The switch in slot 1 leaves
    // that alone; the switch in slot 0 brings back 50.
    bridge.setViewportZoom(0, 2.0f);
    ASSERT_EQ(c.switchCamera(10, CameraTargets(a, b), 1.0, 1, 0, false), CameraManager::Switched);
    EXPECT_FLOAT_EQ(bridge.viewport(0).fov, 25.0f);
    EXPECT_EQ(c.getTVCameraTarget(), a);
    c.switchCamera(6, a, 1.0, 0, 0, false);
    EXPECT_FLOAT_EQ(bridge.viewport(0).fov, 50.0f);
    c.closeView(0);
    EXPECT_TRUE(c.isSlotActive(0));
    EXPECT_EQ(c.getCameraType(0), 6);
    c.closeView(1);
    EXPECT_FALSE(c.isSlotActive(1));
}

TEST(CameraManager, PlacementAnglesAreWrappedRadians) {
    CameraSession s;
    CameraTestEntity* a = s.add(28, 1);
    // All three angles lie between minus pi and pi (3.0 is just under 3.14), so wrapping returns
    // them as set, the negative roll included.
    a->place(Vec3(1, 2, 3), 0.1f, -0.2f, 3.0f);
    CameraManager& c = *s.cameras;
    c.switchCamera(6, a, 1.0, 0, 0, false);
    Pose eye;
    c.getCameraPlacement(eye, 0);
    EXPECT_FLOAT_EQ(eye.position.z, 3.0f);
    EXPECT_NEAR(eye.angles.pitch.value(), 0.1f, 1e-5);
    EXPECT_NEAR(eye.angles.roll.value(), -0.2f, 1e-5);
    EXPECT_NEAR(eye.angles.yaw.value(), 3.0f, 1e-5);
}

TEST(CameraModes, EjectionKeepsThreeObjects) {
    CameraSession s;
    CameraTestEntity* pilot = s.add(28, 1);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(18, pilot, 1.0, 0, 0, false), CameraManager::Switched);
    for (int i = 0; i < 3; ++i) c.addEjectObject(s.add(30, 10 + i));
    int n = 0;
    c.getCameraSecondTarget(n, 0);
    EXPECT_EQ(n, 3);
}

TEST(CameraModes, TargetViewWithoutSecondTargetWatchesTheViewer) {
    CameraSession s;
    CameraTestEntity* v = s.add(28, 1);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(13, CameraTargets(v, nullptr), 1.0, 0, 0, false), CameraManager::Switched);
    int n = 0;
    CEntity* const* list = c.getCameraSecondTarget(n, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], v);
}

TEST(CameraModes, IncomingMissileWhilePendingSwitchesTheDualViewAnew) {
    CameraSession s;
    CameraTestEntity* player = s.add(28, 1);
    playerEntity = player;
    CameraTestEntity* threat = s.add(28, 2);
    CameraManager& c = *s.cameras;
    ASSERT_EQ(c.switchCamera(5, CameraTargets(player, threat), 1.0, 0, 0, false), CameraManager::Switched);
    // The first missile leaves a pending switch in the dual mode. The second, arriving before that
    // is carried out, takes the second place in the target list at once.
    c.onIncomingMissile(s.add(23, 3));
    auto* dual = static_cast<DualMode*>(c.mode(5));
    EXPECT_TRUE(dual->hasPending());
    CameraTestEntity* second = s.add(23, 4);
    c.onIncomingMissile(second);
    int n = 0;
    CEntity* const* list = c.getCameraSecondTarget(n, 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[1], second);
}

TEST(CameraModes, AnEyeInsideThePlayersAircraftKeepsItOutOfTheView) {
    CameraSession s;
    ModelRegistry registry;
    ModelFrame frame;
    // The registry is reached through a global pointer: the test puts its own in place and
    // restores the old one at the end, before the local one goes out of scope.
    ModelRegistry* savedRegistry = theModelRegistry;
    theModelRegistry = &registry;
    auto* jet = new GraphicObject(50, 1);
    jet->setFrame(&frame);
    registry.addModel(50, jet);
    CameraTestEntity* player = s.add(28, 1, true, true);
    player->visualSettings()->setModel(0, 50, EntityVisualSettings::INTACT);
    player->place(Vec3(0, 1000, 1000));
    playerEntity = player;
    CameraManager& c = *s.cameras;
    // Cockpit (6), the forward view without cockpit (21), chase (15), fly-by (4).
    const struct {
        int type;
        bool drawn;
    } cases[] = {{6, false}, {21, false}, {15, true}, {4, true}};
    for (const auto& k : cases) {
        ASSERT_EQ(c.switchCamera(k.type, player, 1.0, 0, 0, false), CameraManager::Switched) << k.type;
        ViewSet v;
        v.view = 0;
        v.time = 1.0;
        // With zero angles the eye looks along y, and the aircraft stands 1000 units straight
        // ahead at the same height. A missing model therefore comes from the camera type in slot 0
        // and not from the aircraft being out of sight.
        v.eye = Pose(Vec3(0, 0, 1000), EulerAngles());
        RenderBridge::addEntityToView(v, player);
        EXPECT_EQ(v.modelCount > 0, k.drawn) << "camera type " << k.type;
    }
    theModelRegistry = savedRegistry;
}

}  // namespace
