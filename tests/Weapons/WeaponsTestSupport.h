#pragma once
// The weapons' world: the cockpit tests' session (virtual clock, running handler, recording
// speech and effects), aircraft that can be hit (a damage scaling and a shape in the object
// index), a flat terrain, and the weapon parameters set by each test.
#include <string>
#include <vector>

#include "../MCockpit/CockpitTestSupport.h"
#include "CEntity/DamageScaling.h"
#include "MShape/MShape.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimListenerRegistry.h"
#include "Weapons/MWeapon.h"
#include "SimUnit/SimRegistration.h"
#include "Weapons/WeaponMotionParams.h"
#include "kernel/SimHelpers.h"
#include "radio/MissionSoundsManager.h"
#include "kernel/SphereGridVolume.h"

// An aircraft that weapons can damage: capacity 100, a 5 m shape in the object index.
class TargetJet : public CockpitAircraft {
public:
    TargetJet(int sequence, int typeCode, double now, int side, const Vec3& at, const Vec3& velocity = Vec3())
        : CockpitAircraft(sequence, typeCode, now) {
        _descriptor->side = side;
        _damageScaling = new DamageScaling(this, 100.0f);
        place(at, velocity);
        _shape = new MShape(this, 0.5, 100.0f);
        _shape->setBoundingVolume(SphereGridVolume(5.0f, 1, 1, 1, zeroPose()));
        _shape->activate();
        _shape->update(now, 1);
    }
    float damage() const { return _status->damage(); }
};

// A flat terrain at a height, with a wall (x >= wallX) that rises to wallHeight.
class FlatTerrain : public CLTgenAPI {
public:
    explicit FlatTerrain(float h, float wallX = 1e30f, float wallHeight = 0.0f) : height(h), wallX(wallX), wallHeight(wallHeight) {
        _previous = theCLTgenAPI;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float x, float) override { return x >= wallX ? wallHeight : height; }
    float height, wallX, wallHeight;

private:
    CLTgenAPI* _previous;
};

// Records the weapon event records (3 fired, 4 exploded) raised while it lives.
class WeaponRecords : public RegistrationAction {
public:
    struct Entry {
        int id;
        CEntity* weapon;
    };
    explicit WeaponRecords(std::vector<Entry>* log) : _log(log) {}
    void run(const GameEventRecord& e) override {
        const auto* w = dynamic_cast<const WeaponEventRecord*>(&e);
        _log->push_back({e.eventId, w ? w->weapon : nullptr});
    }
    RegistrationAction* clone() const override { return new WeaponRecords(*this); }

private:
    std::vector<Entry>* _log;
};

class ExplosionLog : public WeaponExplosionListener {
public:
    struct Entry {
        EntityId weapon;
        double time;
        double simTime;  // when it was told
        Pose pose;
    };
    void onWeaponExploded(const EntityId& weapon, double time, const Pose& pose) override {
        entries.push_back({weapon, time, theSimGameEventHandler->getSimTime(), pose});
    }
    std::vector<Entry> entries;
};

struct WeaponsSession : CockpitSession {
    WeaponsSession() {
        WeaponMotionParams::clear();
        MWeapon::resetGunCallTime();
        MissionSoundsManager::instance().clearPhrases();
        MissionSoundsManager::instance().setActive(true);
        for (int kind : {WeaponEventRecord::kFired, WeaponEventRecord::kExploded}) {
            SimRegistration r(kind);
            r.setAction(new WeaponRecords(&records));
            ids.push_back(SimListenerRegistry::instance().addListener(r));
        }
        theSimEffectManager->start();
    }
    ~WeaponsSession() {
        for (int id : ids) SimListenerRegistry::instance().removeListener(id);
        WeaponMotionParams::clear();
    }
    TargetJet* addTarget(int side, const Vec3& at, const Vec3& velocity = Vec3(), int typeCode = 100) {
        targets.push_back(std::make_unique<TargetJet>(100 + int(targets.size()), typeCode, now(), side, at, velocity));
        TargetJet* t = targets.back().get();
        t->status()->setControlStatus(MStatus::BRAIN_CONTROLLED);
        return t;
    }
    int count(int id) const {
        int n = 0;
        for (const auto& r : records) n += r.id == id;
        return n;
    }
    int phrases(const std::string& name) const {
        int n = 0;
        for (const std::string& p : MissionSoundsManager::instance().phrases()) n += p == name;
        return n;
    }
    static void params(int key, float limitVel, float limitDist, int maxNumInAir = 2) {
        WeaponMotionParams::Record r;
        r.limitVel = limitVel;
        r.limitDist = limitDist;
        r.maxNumInAir = maxNumInAir;
        WeaponMotionParams::setRecord(key, r);
    }

    // A homing missile's record: 400 m/s^2 of thrust against a drag that holds it at 1600 m/s,
    // pure pursuit; slow launches leave at 50 m/s and a pass within 150 m (a step at speed) is a
    // near miss.
    static void missile(int key, float limitVel, float limitDist, int maxNumInAir = 2) {
        WeaponMotionParams::Record r;
        r.limitVel = limitVel;
        r.limitDist = limitDist;
        r.maxNumInAir = maxNumInAir;
        r.absAcceleration = 400.0f;
        r.spiralAccelBeta = 0.25f;
        r.spiralAccel = 4.0f;
        r.timeAcceleration = 3.0f;
        r.timeConstVel = 10.0f;
        r.timeDecceleration = 10.0f;
        WeaponMotionParams::setRecord(key, r);
        WeaponMotionParams::setValue(0, 50.0f);
        WeaponMotionParams::setValue(1, 150.0f);
    }

    std::vector<WeaponRecords::Entry> records;
    std::vector<int> ids;
    std::vector<std::unique_ptr<TargetJet>> targets;
};
