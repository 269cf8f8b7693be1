#pragma once
// A running session on the virtual clock and aircraft whose motion is scripted: the flight
// model's parameters and part angles are what the test sets, and every motion input the
// cockpit sends is logged. The speech manager, the render bridge's text line and the display
// record are the recording sinks; the settings come from tests/data/MCockpit.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CockpitRender/RenderBridge.h"
#include "MBrain/CockpitDisplayData.h"
#include "MBrain/EntityNetControl.h"
#include "MBrain/FormationsManager.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionInput.h"
#include "MMotion/MotionModel.h"
#include "MStatus/MStatus.h"
#include "SimUnit/GameEventPayload.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "SoundUnit/AircraftEngineSound.h"
#include "SoundUnit/SpeechManager.h"
#include "app/CDirectInput.h"
#include "app/SimSession.h"
#include "multiplayer/NetMessageRouter.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimSettings.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

// A flight model (motion type 30) answering scripted parameters and part angles (radians).
class ScriptedFlight : public MotionModel {
public:
    ScriptedFlight() : MotionModel(30, 1, nullptr) {}
    float getParameter(int id, const SimTime&) override {
        auto it = params.find(id);
        return it == params.end() ? 0.0f : it->second;
    }
    void motionRequest(const SimTime&, int id, int* answer, void*, void* out) override {
        auto it = angles.find(id);
        if (it == angles.end()) return;
        if (answer) *answer = 1;
        if (out) static_cast<float*>(out)[1] = it->second;
    }
    void handleInput(const MotionInput&) override {}
    Pose location(const SimTime& t) override { return placed ? pose : MotionModel::location(t); }
    Vec3 linVelocity(const SimTime& t) override { return placed ? velocity : MotionModel::linVelocity(t); }
    bool inMotion(const SimTime&) override { return moving; }
    bool placed = false;
    bool moving = false;
    Pose pose;
    Vec3 velocity;
    std::map<int, float> params;
    std::map<int, float> angles;
};

// Logs every input before the motion component delivers it.
class LoggingMMotion : public MMotion {
public:
    using MMotion::MMotion;
    void install(MotionModel* motion) { installPending(motion, true); }
    void handleMotionInput(MotionInput& in) override {
        log.push_back(in);
        MMotion::handleMotionInput(in);
    }
    int count(int type) const {
        int n = 0;
        for (const MotionInput& in : log) n += in.type == type;
        return n;
    }
    const MotionInput* last(int type) const {
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (it->type == type) return &*it;
        return nullptr;
    }
    std::vector<MotionInput> log;
};

class CockpitAircraft : public CEntity {
public:
    CockpitAircraft(int sequence, int typeCode, double now) {
        _descriptor = new EntityDescriptor(this, EntityId(28, sequence));
        _descriptor->typeCode = typeCode;
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = motion = new LoggingMMotion(this, 3);
        flight = new ScriptedFlight;
        motion->install(flight);
        motion->switchMotion(SimTime(now));
        _netControl = new EntityNetControl(this);
        _cockpit = new MCockpit(this);
    }
    ~CockpitAircraft() override { deleteComponents(); }
    MCockpit& cp() { return *_cockpit; }
    void setParam(int id, float v) { flight->params[id] = v; }
    // A fixed place (read from the next simulation time on: the motion caches per time).
    void place(const Vec3& at, const Vec3& velocity = Vec3()) {
        flight->placed = true;
        flight->pose = Pose(at, EulerAngles());
        flight->velocity = velocity;
    }
    // The positional sounds the entity plays (the gun's among them).
    AircraftEngineSound* addSoundEmitter() { return _engineSound = new AircraftEngineSound(this); }
    LoggingMMotion* motion;
    ScriptedFlight* flight;
};

struct CockpitSession {
    CockpitSession() {
        // The bridge keeps the last 16 lines across tests; a full record would hide new ones.
        SimGlobals::instance().renderBridge().clearTextLines();
        // The lock warnings' windows are shared by every cockpit: each test is a new game.
        MCockpit::resetLockWarnings();
        plat::sys::setProgramPathOverride(std::string(VEXA_TEST_DATA) + "/MCockpit/vexa");
        plat::ini::clearCache();
        SimSettings::destroy();
        plat::time::useVirtualClock(true);
        session = new SimSession;
        // The tests read what the cockpit sends from the router's own list, not from channels.
        if (theNetMessageRouter) theNetMessageRouter->setChannels(nullptr);
        handler = theSimGameEventHandler;
        handler->run();
        if (!theDirectInput) ownInput.reset(theDirectInput = new CDirectInput);
        if (!theFormationsManager) ownFormations.reset(theFormationsManager = new FormationsManager);
        setCockpitSharedData(&display);
        frame(1000);
    }
    ~CockpitSession() {
        playerEntity = nullptr;
        playerCockpit = nullptr;
        playerEntityId = nullEntityId;
        aircraft.clear();
        setCockpitSharedData(nullptr);
        if (ownFormations) theFormationsManager = nullptr;
        if (ownInput) theDirectInput = nullptr;
        delete session;
        plat::time::useVirtualClock(false);
        plat::sys::setProgramPathOverride("");
        plat::ini::clearCache();
        SimSettings::destroy();
    }
    CockpitSession(const CockpitSession&) = delete;
    CockpitSession& operator=(const CockpitSession&) = delete;

    // An aircraft of the type code; the player's (control status 3, the local player) or an AI's.
    CockpitAircraft* add(int typeCode, bool player, int sequence = 0) {
        aircraft.push_back(std::make_unique<CockpitAircraft>(sequence ? sequence : int(aircraft.size()) + 1, typeCode, now()));
        CockpitAircraft* a = aircraft.back().get();
        a->status()->setControlStatus(player ? MStatus::PLAYER_CONTROLLED : MStatus::BRAIN_CONTROLLED);
        if (player) {
            playerEntity = a;
            playerCockpit = a->cockpit();
            playerEntityId = a->descriptor()->id;
        }
        a->cp().init();
        return a;
    }
    // Runs frames of 10 ms until the virtual clock has moved by the seconds.
    void advance(double seconds) {
        const double end = now() + seconds;
        while (now() + 1e-9 < end) frame(10);
    }
    void frame(uint32_t ms) {
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }
    double now() const { return handler->getSimTime(); }
    static void command(CEntity* e, int id, intptr_t w0 = 0, intptr_t w1 = 0, int relayed = 0) {
        GameEventPayload p;
        p.word0 = w0;
        p.word1 = w1;
        e->cockpit()->handleCommand(id, &p, relayed);
    }
    const std::vector<uint32_t>& voices() const { return theSpeechManager->voicesPlayed(); }
    int voiceCount(uint32_t id) const {
        int n = 0;
        for (uint32_t v : voices()) n += v == id;
        return n;
    }
    const std::vector<RenderBridge::TextLine>& texts() const { return SimGlobals::instance().renderBridge().textLines(); }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    CockpitDisplayData display;
    std::unique_ptr<CDirectInput> ownInput;
    std::unique_ptr<FormationsManager> ownFormations;
    std::vector<std::unique_ptr<CockpitAircraft>> aircraft;
};
