// Air refuelling: the tanker's stations and break-away points for its queue, the fuel
// transfer, the receiver's approach checks and the pilot director lights.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MCockpit/AircraftRefuelingComponent.h"
#include "MCockpit/NavigationPage.h"
#include "MCockpit/TankerRefuelingComponent.h"
#include "RadarWorld.h"
#include "SimUnit/GameEvent.h"
#include "radio/MissionSoundsManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimRegistration.h"

#include <algorithm>

namespace {

// A tanker and receivers around it; each receiver records the notices it is sent.
struct TankerWorld {
    TankerWorld() {
        MissionSoundsManager::instance().clearTankerMessages();
        tanker = s.add(150, false, 40);
        tanker->descriptor()->tanker = 1;
        tanker->cp().init();
        tanker->place(Vec3(110000, 130000, 6000), Vec3(0, 150, 0));
        theFormationsManager->getTankers().add(tanker);
    }
    ~TankerWorld() { theFormationsManager->getTankers().remove(tanker); }
    TankerRefuelingComponent& tankerSide() { return *static_cast<TankerRefuelingComponent*>(tanker->cp().refueling()); }
    CockpitAircraft* receiver(int sequence, float behind) {
        CockpitAircraft* r = s.add(100, false, sequence);
        r->place(Vec3(110000, 130000 - behind, 5900), Vec3(0, 150, 0));
        return r;
    }
    CockpitSession s;
    CockpitAircraft* tanker = nullptr;
};

}  // namespace

TEST(Refueling, StationsAndBreakAwayPointsOfAQueue) {
    TankerWorld w;
    TankerRefuelingComponent& t = w.tankerSide();
    std::vector<CockpitAircraft*> r;
    for (int i = 0; i < 3; ++i) r.push_back(w.receiver(i + 1, 3000.0f));
    w.s.frame(10);
    for (CockpitAircraft* a : r) t.addReceiver(a);
    EXPECT_EQ(t.stage(), 2);
    EXPECT_TRUE(t.serving());
    const Vec3 stations[3] = {{200, -200, 0}, {400, -400, 0}, {600, -600, 0}};
    for (int i = 0; i < 3; ++i) {
        const Vec3 s = t.waitingStation(r[size_t(i)]->descriptor()->id);
        EXPECT_FLOAT_EQ(s.x, stations[i].x);
        EXPECT_FLOAT_EQ(s.y, stations[i].y);
    }
    // The first released: the others move up, it breaks away to (-200, -200).
    t.changeStage(10, Vec3());
    EXPECT_EQ(t.queued(), 2);
    EXPECT_FLOAT_EQ(t.waitingStation(r[1]->descriptor()->id).x, 200.0f);
    EXPECT_FLOAT_EQ(t.waitingStation(r[2]->descriptor()->id).y, -400.0f);
    EXPECT_FLOAT_EQ(t.breakAway().x, -200.0f);
    EXPECT_FLOAT_EQ(t.breakAway().y, -200.0f);
    t.changeStage(10, Vec3());
    EXPECT_FLOAT_EQ(t.breakAway().x, -400.0f);
    // Within one service the tenth break-away point is (-2000, -2000), the eleventh wraps.
    for (int i = 0; i < 9; ++i) t.addReceiver(w.receiver(10 + i, 3000.0f));
    for (int released = 3; released <= 10; ++released) t.changeStage(10, Vec3());
    EXPECT_FLOAT_EQ(t.breakAway().x, -2000.0f);
    EXPECT_FLOAT_EQ(t.breakAway().y, -2000.0f);
    t.changeStage(10, Vec3());
    EXPECT_FLOAT_EQ(t.breakAway().x, -200.0f);
    EXPECT_FLOAT_EQ(t.breakAway().y, -200.0f);
    t.stop();
    EXPECT_EQ(t.queued(), 0);
    EXPECT_EQ(t.stage(), 0);
    EXPECT_FALSE(t.serving());
}

TEST(Refueling, FuelTransferInSteps) {
    TankerWorld w;
    CockpitAircraft* r = w.receiver(1, 20.0f);
    r->cp().engine().setCapacity(3000.0f);
    r->cp().engine().setFuel(2550.0f);  // 450 missing
    w.s.frame(10);
    TankerRefuelingComponent& t = w.tankerSide();
    t.addReceiver(r);
    t.changeStage(6, Vec3());
    std::vector<float> given;
    for (int i = 0; i < 3 && t.stage() == 6; ++i) {
        t.checkStage(6);
        const MotionInput* in = r->motion->last(26);
        ASSERT_NE(in, nullptr);
        given.push_back(in->value - r->cp().engine().getCachedLevel());
        r->cp().engine().setFuel(in->value);
    }
    EXPECT_EQ(given, (std::vector<float>{200.0f, 200.0f, 50.0f}));
    EXPECT_EQ(t.stage(), 7);
    t.stop();
}

TEST(Refueling, ReceiverRequestAndItsFirstCheck) {
    TankerWorld w;
    CockpitAircraft* far = w.receiver(1, 6000.0f);
    far->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    w.s.frame(10);
    auto& receiver = *static_cast<AircraftRefuelingComponent*>(far->cp().refueling());
    ASSERT_TRUE(receiver.requestRefueling());
    EXPECT_FALSE(receiver.requestRefueling());  // already under way
    EXPECT_EQ(receiver.stage(), 1);
    EXPECT_EQ(receiver.tanker(), w.tanker);
    EXPECT_EQ(far->motion->last(28)->state, 1);
    EXPECT_EQ(MissionSoundsManager::instance().tankerMessages(), (std::vector<int>{3, 4}));
    // The HUD's lane only while positioning and taking fuel.
    auto onScreen = [](const Vec3&, int32_t& x, int32_t& y) { return x = 400, y = 300, true; };
    RefuelGuidance lane;
    EXPECT_FALSE(far->cp().refuelGuidance(theSimGameEventHandler->getSimTime(), onScreen, lane));
    // 6 km away without a lock it waits.
    receiver.checkRefuelingStage();
    EXPECT_EQ(receiver.stage(), 1);
    EXPECT_EQ(w.tankerSide().queued(), 0);
    // With the tanker locked on the radar it proceeds from there: the tanker serves it at its
    // station.
    far->cp().setLockedTarget(w.tanker->descriptor()->id);
    receiver.checkRefuelingStage();
    EXPECT_EQ(w.tankerSide().queued(), 1);
    EXPECT_EQ(receiver.stage(), 2);
    EXPECT_EQ(MissionSoundsManager::instance().tankerMessages().back(), 7);
    // Within 1000 m the tanker's check moves both to positioning.
    far->place(Vec3(110000, 130000 - 900, 5900), Vec3(0, 150, 0));
    w.s.advance(1.1);
    EXPECT_EQ(w.tankerSide().stage(), 3);
    EXPECT_EQ(receiver.stage(), 3);
    ASSERT_TRUE(far->cp().refuelGuidance(theSimGameEventHandler->getSimTime(), onScreen, lane));
    EXPECT_EQ(lane.markX, 400);
    EXPECT_GT(lane.points[0][2], lane.points[5][2]) << "the lane narrows to the tip";
    // The autopilot in refuelling flies formation on the chosen tanker.
    CockpitSession::command(far, GameEvent::Autopilot);
    ASSERT_NE(far->motion->last(MotionInput::AutopilotCommand), nullptr);
    EXPECT_EQ(far->motion->last(MotionInput::AutopilotCommand)->state, 3);
    EXPECT_EQ(far->motion->last(MotionInput::AutopilotCommand)->target, static_cast<void*>(static_cast<CEntity*>(w.tanker)));
    // The toggle ends it: the stage returns to 0 and the tanker keeps serving nobody else.
    CockpitSession::command(far, GameEvent::RefuelingMode, 0, 0, 1);
    EXPECT_EQ(receiver.stage(), 0);
    EXPECT_EQ(far->motion->last(28)->state, 0);
    EXPECT_FALSE(far->cp().refuelGuidance(theSimGameEventHandler->getSimTime(), onScreen, lane));
    w.tankerSide().stop();
}

// A pilot who asks with the autopilot flying (any mode but off) has it fly the join in its
// refuelling mode on the chosen tanker; flying by hand he keeps his stick, and an AI receiver's
// brain keeps flying it.
TEST(Refueling, ARequestWithTheAutopilotOnHandsItTheRefuellingMode) {
    const struct {
        int presses;
        bool player;
        int mode;
    } cases[] = {{0, true, 0}, {1, true, 3}, {2, true, 3}, {1, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.presses << " presses, player " << c.player);
        TankerWorld w;
        CockpitAircraft* r = w.receiver(1, 3000.0f);
        if (c.player) r->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
        w.s.frame(10);
        for (int i = 0; i < c.presses; ++i) CockpitSession::command(r, GameEvent::Autopilot, 0, 0, 1);
        ASSERT_TRUE(r->cp().requestRefueling());
        EXPECT_EQ(r->cp().autopilotMode(), c.mode);
        if (c.mode == 3) {
            const MotionInput* in = r->motion->last(MotionInput::AutopilotCommand);
            ASSERT_NE(in, nullptr);
            EXPECT_EQ(in->state, 3);
            EXPECT_EQ(in->target, static_cast<void*>(static_cast<CEntity*>(w.tanker)));
            // The toggle ends the refuelling before the break-away: the autopilot is off again
            // rather than left chasing the tanker.
            CockpitSession::command(r, GameEvent::RefuelingMode, 0, 0, 1);
            EXPECT_EQ(r->cp().refuelStage(), 0);
            EXPECT_EQ(r->cp().autopilotMode(), 0);
            EXPECT_EQ(r->motion->last(MotionInput::AutopilotCommand)->state, 0);
        }
        w.tankerSide().stop();
    }
}

TEST(Refueling, FromPreContactThePlayersFlightCommandsWaitUntilItEnds) {
    for (const bool toggled : {false, true}) {
        TankerWorld w;
        CockpitAircraft* r = w.s.add(100, true, 1);
        r->place(Vec3(110000, 130000 - 900, 5900), Vec3(0, 150, 0));
        w.s.frame(10);
        auto& receiver = *static_cast<AircraftRefuelingComponent*>(r->cp().refueling());
        ASSERT_TRUE(receiver.requestRefueling());
        receiver.checkRefuelingStage();
        w.s.advance(1.1);
        ASSERT_EQ(receiver.stage(), 3);
        ASSERT_TRUE(w.s.handler->playerHasControl());
        // 20 m behind and 10 m below the tanker: inside the pre-contact window, short of contact.
        r->place(Vec3(110000, w.tanker->motion->getPosition(SimTime(w.s.now())).y - 20.0f, 5990), Vec3(0, 150, 0));
        receiver.checkRefuelingStage();
        ASSERT_TRUE(receiver.preContact());
        EXPECT_FALSE(w.s.handler->playerHasControl());
        if (toggled)
            CockpitSession::command(r, GameEvent::RefuelingMode, 0, 0, 1);
        else
            receiver.changeStage(10, Vec3(110200, 129800, 6000));
        EXPECT_TRUE(w.s.handler->playerHasControl()) << (toggled ? "toggled off" : "break-away");
        EXPECT_EQ(receiver.stage(), 0);
        w.tankerSide().stop();
    }
}

TEST(Refueling, NoTankerRefusesTheRequest) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, false);
    MissionSoundsManager::instance().clearTankerMessages();
    EXPECT_FALSE(a->cp().requestRefueling());
    EXPECT_EQ(a->cp().refuelStage(), 0);
    EXPECT_EQ(MissionSoundsManager::instance().tankerMessages(), (std::vector<int>{3, 0}));
}

TEST(Refueling, ContactWindowAndDirectorLights) {
    // Contact needs the offset strictly below 1.524 m from a local tanker.
    EXPECT_FALSE(Vec3(0.0f, -1.524f, 0.0f).length() < AircraftRefuelingComponent::kLocalContact);
    EXPECT_TRUE(AircraftRefuelingComponent::inPreContactWindow(Vec3(-15.0f, -45.0f, -30.0f)));
    EXPECT_FALSE(AircraftRefuelingComponent::inPreContactWindow(Vec3(0.0f, 1.0f, -5.0f)));
    EXPECT_FALSE(AircraftRefuelingComponent::inPreContactWindow(Vec3(15.5f, -10.0f, -5.0f)));
    const float A = 1.524f, B = 7.62f, e = 0.01f;
    const struct {
        int id;
        Vec3 offset;
        bool lit;
    } cases[] = {{91, {0, 0, B + e}, true},   {91, {0, 0, B - e}, false}, {92, {0, 0, B - e}, true},
                 {92, {0, 0, A + e}, true},   {92, {0, 0, A - e}, false}, {93, {0, 0, A - e}, true},
                 {93, {0, 0, -A + e}, true},  {93, {0, 0, A}, false},     {94, {0, 0, -A - e}, true},
                 {95, {0, 0, -B - e}, true},  {95, {0, 0, -B + e}, false}, {96, {0, -B - e, 0}, true},
                 {97, {0, -B + e, 0}, true},  {97, {0, -A + e, 0}, false}, {98, {0, A - e, 0}, true},
                 {99, {0, A + e, 0}, true},   {100, {0, B + e, 0}, true},  {100, {0, B - e, 0}, false},
                 {90, {0, 0, 0}, false},      {101, {0, 0, 0}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(TankerRefuelingComponent::directorLightFor(c.id, c.offset), c.lit)
            << c.id << " (" << c.offset.y << ", " << c.offset.z << ")";
}

// A camera at the receiver's eye looking north: 500 screen units per unit of tangent.
bool northLooking(const Vec3& at, int32_t& x, int32_t& y) {
    const Vec3 d = at - Vec3(0.0f, -78.5f, -3.6f);
    if (d.y <= 0.0f) return false;
    x = int32_t(400.0f + 500.0f * d.x / d.y), y = int32_t(300.0f - 500.0f * d.z / d.y);
    return true;
}

TEST(Refueling, TheHudLaneRunsFromThePreContactWindowToTheBoomTip) {
    // A level northbound tanker at the origin, its boom tip 28.5 m behind and 3.6 m below it;
    // the eye 50 m behind the tip.
    const Pose tanker{Vec3(), EulerAngles()};
    const Vec3 tip(0.0f, -28.5f, -3.6f), eye(0.0f, -78.5f, -3.6f);
    AircraftRefuelingComponent::Guidance g;
    ASSERT_TRUE(AircraftRefuelingComponent::guidance(tanker, tip, eye, northLooking, g));
    int32_t x = 0, y = 0;
    northLooking(tip, x, y);
    EXPECT_EQ(g.markX, x);
    EXPECT_EQ(g.markY, y);
    EXPECT_EQ(g.points[5][1], float(x));
    EXPECT_EQ(g.points[5][0], float(y));
    // The back of the lane is 45 m behind the tip, 5 m ahead of the eye, 15 m either side.
    northLooking(tip - Vec3(0.0f, 45.0f, 0.0f), x, y);
    EXPECT_EQ(g.points[0][0], float(y));
    EXPECT_NEAR(g.points[0][2], std::atan2(15.0f, 5.0f) * 57.29578f, 0.01f);
    EXPECT_NEAR(g.points[3][2], std::atan2(1.524f + 13.476f * 0.4f, 32.0f) * 57.29578f, 0.01f);
    // At the tip the half-width is the contact distance, bracketed by the two marks.
    EXPECT_NEAR(g.points[5][2], std::atan2(1.524f, 50.0f) * 57.29578f, 0.001f);
    EXPECT_EQ(g.markAngles[0], -g.points[5][2]);
    EXPECT_EQ(g.markAngles[1], g.points[5][2]);
    // Nearer, only the lane 5 m ahead of the eye is drawn: 30 m behind the tip, 25 m of it; 8 m
    // behind, none (the director lights take over).
    ASSERT_TRUE(AircraftRefuelingComponent::guidance(Pose{Vec3(0.0f, -20.0f, 0.0f), EulerAngles()}, tip, eye, northLooking, g));
    EXPECT_NEAR(g.points[0][2], std::atan2(1.524f + 13.476f * 25.0f / 45.0f, 5.0f) * 57.29578f, 0.01f);
    EXPECT_FALSE(AircraftRefuelingComponent::guidance(Pose{Vec3(0.0f, -42.0f, 0.0f), EulerAngles()}, tip, eye, northLooking, g));
}

TEST(Refueling, ANetworkStageMovesOnlyARemoteTankerOfItsSender) {
    TankerWorld w;
    CockpitAircraft* r = w.receiver(1, 900.0f);
    w.s.frame(10);
    // The tanker is flown here: a stage from the network does not move it.
    EXPECT_FALSE(w.tankerSide().applyRemoteStage(2, r, 2));
    EXPECT_EQ(w.tankerSide().queued(), 0);
    EXPECT_EQ(w.tankerSide().stage(), 0);
}

namespace {

// Records every notice to a receiver: who, which stage, which point.
struct NoticeRecorder : public RegistrationAction {
    struct Notice {
        EntityId to;
        int stage;
        Vec3 point;
    };
    explicit NoticeRecorder(std::vector<Notice>* log) : log(log) {}
    void run(const GameEventRecord& e) override {
        if (const auto* n = dynamic_cast<const RefuelingNotice*>(&e)) log->push_back({n->addressee, n->stage, n->point});
    }
    RegistrationAction* clone() const override { return new NoticeRecorder(log); }
    std::vector<Notice>* log;
};

}  // namespace

// Three receivers on scripted motions that hold the points they are told (the station or the
// break-away point, relative to the tanker flying north), each taking 450 units of fuel.
TEST(Refueling, ThreeShipsToBreakAway) {
    TankerWorld w;
    std::vector<NoticeRecorder::Notice> log;
    SimRegistration registration(RefuelingNotice::kToReceiver);
    registration.setAction(new NoticeRecorder(&log));
    const int listener = theSimGameEventHandler->addListener(registration);
    std::vector<CockpitAircraft*> r;
    for (int i = 0; i < 3; ++i) {
        r.push_back(w.receiver(i + 1, 3000.0f + 500.0f * float(i)));
        r.back()->cp().engine().setCapacity(3000.0f);
        r.back()->cp().engine().setFuel(2550.0f);
    }
    w.s.frame(10);
    for (CockpitAircraft* a : r) ASSERT_TRUE(a->cp().requestRefueling());
    std::vector<std::vector<int>> stages(3);
    std::vector<std::vector<float>> given(3);
    size_t seen = 0;
    for (int frame = 0; frame < 12000; ++frame) {
        w.s.frame(10);
        const Vec3 tanker = w.tanker->flight->pose.position + Vec3(0, 1.5f, 0);
        w.tanker->flight->pose.position = tanker;
        for (; seen < log.size(); ++seen) {
            for (size_t i = 0; i < 3; ++i) {
                if (log[seen].to != r[i]->descriptor()->id) continue;
                stages[i].push_back(log[seen].stage);
                // The station and break-away points; from positioning on, at the boom.
                const Vec3 p = log[seen].stage == 2 || log[seen].stage == 10 ? log[seen].point : Vec3();
                r[i]->place(tanker + Vec3(p.x, p.y, -10.0f), Vec3(0, 150, 0));
            }
        }
        for (size_t i = 0; i < 3; ++i) {
            const MotionInput* in = r[i]->motion->last(26);
            if (!in) continue;
            const float before = r[i]->cp().engine().getCachedLevel();
            if (in->value != before) {
                given[i].push_back(in->value - before);
                r[i]->cp().engine().setFuel(in->value);
            }
        }
        if (w.tankerSide().stage() == 0 && frame > 100) break;
    }
    theSimGameEventHandler->removeListener(listener);
    auto points = [&](size_t i, int stage) {
        std::vector<std::pair<float, float>> out;
        for (const auto& n : log)
            if (n.to == r[i]->descriptor()->id && n.stage == stage) out.emplace_back(n.point.x, n.point.y);
        return out;
    };
    using P = std::vector<std::pair<float, float>>;
    EXPECT_EQ(points(0, 2), (P{{200, -200}}));
    EXPECT_EQ(points(1, 2), (P{{400, -400}, {200, -200}, {200, -200}}));
    EXPECT_EQ(points(2, 2), (P{{600, -600}, {400, -400}, {200, -200}, {200, -200}}));
    EXPECT_EQ(points(0, 10), (P{{-200, -200}}));
    EXPECT_EQ(points(1, 10), (P{{-400, -400}}));
    EXPECT_EQ(points(2, 10), (P{{-600, -600}}));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(given[i], (std::vector<float>{200.0f, 200.0f, 50.0f}));
        EXPECT_NE(std::find(stages[i].begin(), stages[i].end(), 7), stages[i].end());
        EXPECT_EQ(r[i]->cp().refuelStage(), 0);  // released and back to idle
    }
    EXPECT_EQ(w.tankerSide().stage(), 0);
    EXPECT_FALSE(w.tankerSide().serving());
}

TEST(Refueling, BoomMalfunctionEndsIt) {
    TankerWorld w;
    CockpitAircraft* r = w.receiver(1, 3000.0f);
    r->status()->setControlStatus(MStatus::PLAYER_CONTROLLED);
    w.s.frame(10);
    CockpitSession::command(r, GameEvent::RefuelingMode, 0, 0, 1);
    ASSERT_EQ(r->cp().refuelStage(), 1);
    EXPECT_TRUE(static_cast<NavigationPage*>(r->cp().page(0))->refuelCue());
    r->cp().applyDamage(29);
    EXPECT_EQ(r->cp().refuelStage(), 0);
    EXPECT_FALSE(static_cast<NavigationPage*>(r->cp().page(0))->refuelCue());
}

TEST(Refueling, ADeletedReceiverLeavesTheQueue) {
    TankerWorld w;
    CockpitAircraft* first = w.receiver(1, 900.0f);
    CockpitAircraft* second = w.receiver(2, 900.0f);
    w.s.frame(10);
    TankerRefuelingComponent& t = w.tankerSide();
    t.addReceiver(first);
    t.addReceiver(second);
    ASSERT_EQ(t.currentReceiver(), first);
    for (auto it = w.s.aircraft.begin(); it != w.s.aircraft.end(); ++it)
        if (it->get() == first) {
            w.s.aircraft.erase(it);
            break;
        }
    t.changeStage(3, Vec3());
    EXPECT_EQ(t.queued(), 1);
    EXPECT_EQ(t.currentReceiver(), second);
    t.stop();
}

TEST(Refueling, ToggleKindOutsideTheRangeKeepsThePages) {
    CockpitSession s;
    CockpitAircraft* a = s.add(100, true);
    const int32_t kind = a->cp().weaponKind();
    const int page = a->cp().currentPage();
    for (int bad : {7, -1, 1000}) {
        CockpitSession::command(a, GameEvent::RefuelingMode, bad);
        EXPECT_EQ(a->cp().weaponKind(), kind) << bad;
        EXPECT_EQ(a->cp().currentPage(), page) << bad;
    }
    CockpitSession::command(a, GameEvent::RefuelingMode, 3);  // in range: the air-to-air gun page
    EXPECT_EQ(a->cp().weaponKind(), 3);
    EXPECT_EQ(a->cp().currentPage(), 3);
}
