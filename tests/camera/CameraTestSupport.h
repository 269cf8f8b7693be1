/*
 * Gives the camera tests a running session they can fill with entities and listen to.
 * CameraSession writes the ini text to a folder of its own, starts SimSession on the virtual clock
 * and keeps the global handler and camera manager at hand. Entities made by add belong to the
 * session, and listen registers a CameraEventLog that appends events to a vector shared with the
 * test. The destructor undoes this in a fixed order: globals, entities, session, clock, settings,
 * folder.
 */
#pragma once
// A started session on the virtual clock with entities that have a descriptor and, when asked,
// a motion; camera.ini comes from the test's own folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MStatus/MStatus.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/GameEventRecord.h"
#include "SimUnit/SimRegistration.h"
#include "app/SimSession.h"
#include "camera/CameraManager.h"
#include "camera/CameraSettings.h"
#include "kernel/EntityDescriptor.h"
#include "mission/MissionLoader.h"
#include "platform/ini.h"
#include "platform/time.h"

class CameraTestEntity : public CEntity {
public:
    CameraTestEntity(const EntityId& id, bool withMotion, bool withCockpit, int typeCode) {
        _descriptor = new EntityDescriptor(this, id);
        _descriptor->typeCode = typeCode;
        _status = new MStatus(this, MStatus::ALIVE);
        if (withMotion) _motion = new MMotion(this, 3);
        if (withCockpit) _cockpit = new MCockpit(this);
    }
    ~CameraTestEntity() override { deleteComponents(); }
    void place(const Vec3& p, float pitch = 0, float roll = 0, float yaw = 0) {
        // Needs an entity created with motion, since only then does the constructor make _motion.
        _motion->setPose(Pose(p, EulerAngles(Angle(pitch), Angle(roll), Angle(yaw))));
    }
};

// Records the events of one listener kind: the record's value (look codes) or, for camera
// switches, the type.
class CameraEventLog : public RegistrationAction {
public:
    explicit CameraEventLog(std::shared_ptr<std::vector<int>> out) : _out(std::move(out)) {}
    void run(const GameEventRecord& e) override {
        if (auto* s = dynamic_cast<const CameraSwitchRecord*>(&e)) _out->push_back(s->type);
        else _out->push_back(e.value);
    }
    // The copy shares the same vector, so events logged by a clone still reach the test that holds
    // the pointer.
    RegistrationAction* clone() const override { return new CameraEventLog(_out); }

private:
    std::shared_ptr<std::vector<int>> _out;
};

// camera.ini of the test (empty: every default), then the session and its manager.
struct CameraSession {
    explicit CameraSession(const std::string& ini = "") {
        dir = std::filesystem::temp_directory_path() /
              ("camera_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "camera.ini").string();
        std::ofstream(file) << ini;
        // The ini cache is cleared and the new file set before SimSession is made, so that
        // start-up does not read values left by an earlier test.
        plat::ini::clearCache();
        CameraSettings::setFile(file);
        plat::time::useVirtualClock(true);
        session = new SimSession;
        handler = theSimGameEventHandler;
        cameras = theCameraManager;
    }
    ~CameraSession() {
        playerEntity = nullptr;
        playerCockpit = nullptr;
        // Entities go before the session. Left to the member destructors they would be freed only
        // after this body, when the session is already gone.
        entities.clear();
        delete session;
        plat::time::useVirtualClock(false);
        CameraSettings::setFile(".\\camera.ini");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    CameraTestEntity* add(int type, int seq, bool motion = true, bool cockpit = false, int typeCode = 100) {
        entities.push_back(std::make_unique<CameraTestEntity>(EntityId(type, seq), motion, cockpit, typeCode));
        return entities.back().get();
    }
    std::shared_ptr<std::vector<int>> listen(int kind) {
        auto out = std::make_shared<std::vector<int>>();
        SimRegistration r(kind);
        r.setAction(new CameraEventLog(out));
        handler->addListener(r);
        return out;
    }
    static int& counter() {
        // Numbers the sessions of one process so that their folders differ; the process id does
        // the same between processes running at once.
        static int n = 0;
        return n;
    }

    std::filesystem::path dir;
    SimSession* session = nullptr;
    SimGameEventHandler* handler = nullptr;
    CameraManager* cameras = nullptr;
    std::vector<std::unique_ptr<CameraTestEntity>> entities;
};
