/*
 * Gives the tests a simulation that moves only when they say so. A MotionSession switches the
 * process to the virtual clock and starts the event handler; frame() then advances the time and
 * lets due events run. add() makes entities whose component takes a test's own motion through
 * install(), and switchMotion() must follow to make it current. LoggingMotion and EventLog write
 * into containers the test holds, so order and times can be compared afterwards. The clock, the
 * handler and the terrain are global, so sessions must not overlap and terrains must nest.
 */
#pragma once
// A running session on the virtual clock, entities carrying a descriptor and a motion
// component, motions that log what the component asks of them, and terrains to stand on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "platform/time.h"

// A motion component whose pending slot a test can fill with its own motion.
class ProbeMMotion : public MMotion {
public:
    using MMotion::MMotion;
    // Only fills the pending slot; the motion becomes current at the next switch. With owned set
    // to false the caller keeps the motion and must keep it alive while it is in any slot.
    void install(MotionModel* motion, bool owned = true) { installPending(motion, owned); }
};

class MotionEntity : public CEntity {
public:
    // withStatus: a status component too, for motions that damage their owner.
    explicit MotionEntity(int objectType, int sequence = 1, bool withStatus = false) {
        // The descriptor comes first because it carries the object type from which the motion
        // component's category is set in the last step.
        _descriptor = new EntityDescriptor(this, EntityId(objectType, sequence));
        if (withStatus) _status = new MStatus(this, MStatus::ALIVE);
        _motion = probe = new ProbeMMotion(this, 3);
        _motion->setCategoryFromObjectType();
    }
    ~MotionEntity() override { deleteComponents(); }
    // The same object as _motion, typed so that tests can reach install(). It goes with the other
    // components and must not be deleted separately.
    ProbeMMotion* probe;
};

// Logs the calls of the component; the destructor counts into a shared counter.
class LoggingMotion : public MotionModel {
public:
    // The type can be chosen freely, so a test can pass this off as a flight model or a path
    // motion. The log is held by reference and must outlive the calls made to the motion.
    LoggingMotion(std::vector<std::string>& log, std::string name, int type = 1, int* deaths = nullptr)
        : MotionModel(type, 1, nullptr), _log(log), _name(std::move(name)), _deaths(deaths) {}
    // Touches the counter but not the log: tests declare the log after the session, so it is gone
    // by the time the session deletes its entities and their motions.
    ~LoggingMotion() override {
        if (_deaths) ++*_deaths;
    }
    void startModelMotion(const SimTime&, const Pose& p, const Vec3&) override {
        pose = p;
        note("start");
    }
    void freezeMotion(const SimTime&) override { note("freeze"); }
    void resumeMotion(const SimTime&) override { note("resume"); }
    void stopModelMotion(const SimTime&) override { note("stop"); }
    void handleInput(const MotionInput& in) override { inputs.push_back(in); }
    Pose location(const SimTime&) override { return pose; }
    // Without a function set by the test it answers 0, as the root class does.
    float getParameter(int id, const SimTime& t) override { return parameter ? parameter(id, t) : 0.0f; }

    Pose pose;
    std::vector<MotionInput> inputs;
    std::function<float(int, const SimTime&)> parameter;

private:
    void note(const char* what) { _log.push_back(_name + " " + what); }
    std::vector<std::string>& _log;
    std::string _name;
    int* _deaths;
};

// Records the game events of one kind with the time they were posted.
class EventLog : public RegistrationAction {
public:
    struct Entry {
        double time;
        int value;
    };
    explicit EventLog(std::shared_ptr<std::vector<Entry>> entries) : _entries(std::move(entries)) {}
    // The time is read from the handler when the event arrives, so tests see when it was
    // delivered.
    void run(const GameEventRecord& e) override { _entries->push_back({theSimGameEventHandler->getSimTime(), e.value}); }
    // The copy shares the vector, so whichever copy the handler runs, the entries end up where the
    // test looks for them.
    RegistrationAction* clone() const override { return new EventLog(_entries); }

private:
    std::shared_ptr<std::vector<Entry>> _entries;
};

struct MotionSession {
    MotionSession() {
        // The virtual clock must be on before the session is created, or the session could start
        // from real time. The handler is global and is picked up only after the session exists.
        // One frame of a second is run so that tests begin with a session already in motion.
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        handler->run();
        frame(1000);
    }
    ~MotionSession() {
        // The entities go first, while the session and its handler still exist for their
        // components and timers. The clock is switched back last.
        entities.clear();
        delete session;
        plat::time::useVirtualClock(false);
    }
    // A copy would delete the same session a second time.
    MotionSession(const MotionSession&) = delete;
    MotionSession& operator=(const MotionSession&) = delete;

    MotionEntity* add(int objectType, bool withStatus = false) {
        entities.push_back(
            std::make_unique<MotionEntity>(objectType, static_cast<int>(entities.size()) + 1, withStatus));
        return entities.back().get();
    }
    void frame(uint32_t ms) {
        // The clock moves before the step, so events that fall due within these milliseconds run
        // in this frame and see the new time.
        plat::time::advanceVirtualMs(ms);
        handler->stepFrame();
    }
    double now() const { return handler->getSimTime(); }
    std::shared_ptr<std::vector<EventLog::Entry>> listen(int kind) {
        auto entries = std::make_shared<std::vector<EventLog::Entry>>();
        SimRegistration r(kind);
        r.setAction(new EventLog(entries));
        handler->addListener(r);
        return entries;
    }

    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    std::vector<std::unique_ptr<MotionEntity>> entities;
};

// A terrain at a constant height with a constant surface normal.
class PlaneTerrain : public CLTgenAPI {
public:
    PlaneTerrain(float h, Vec3 n) : height(h), normal(n) {
        _objectsLayerUp = true;
        // Takes the place of the current global terrain and remembers it for the destructor.
        // Several terrains must therefore be destroyed in the reverse order of their creation,
        // which local variables do by themselves.
        _previous = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~PlaneTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return height; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        // The height is the same everywhere even when the normal is tilted, so a test can check
        // the height and the alignment to the slope independently.
        h = height;
        nx = normal.x;
        ny = normal.y;
        nz = normal.z;
        return true;
    }
    float height;
    Vec3 normal;

private:
    CLTgenAPI* _previous;
};
