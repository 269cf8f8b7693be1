#include "WeaponsScenario.h"

#include <filesystem>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/DamageScaling.h"
#include "CEntity/ObjectType.h"
#include "MBrain/EntityNetControl.h"
#include "MCockpit/WeaponSubtype.h"
#include "MMotion/MMotion.h"
#include "MMotion/MotionModel.h"
#include "MShape/MShape.h"
#include "MStatus/MStatus.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "Weapons/MWeapon.h"
#include "Weapons/StationLauncherList.h"
#include "Weapons/WeaponMotionParams.h"
#include "app/SimSession.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimSettings.h"
#include "kernel/SphereGridVolume.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"

namespace {

constexpr double kEnd = 60.0;
constexpr float kHeight = 1600.0f;
constexpr float kSpeed = 200.0f;

class FlatGround : public CLTgenAPI {
public:
    FlatGround() : _saved(theCLTgenAPI) {
        _objectsLayerUp = true;
        theCLTgenAPI = this;
    }
    ~FlatGround() override { theCLTgenAPI = _saved; }
    float getTerrainHeight(float, float) override { return 0.0f; }

private:
    CLTgenAPI* _saved;
};

// A straight flight north (or a stand) from a point at the start time.
class Straight : public MotionModel {
public:
    Straight(double t0, const Vec3& from, float speed) : MotionModel(1, 2, nullptr), _t0(t0), _from(from), _speed(speed) {}
    Pose location(const SimTime& t) override {
        return Pose(_from + Vec3(0.0f, _speed * float(t.seconds() - _t0), 0.0f), EulerAngles());
    }
    Vec3 linVelocity(const SimTime&) override { return Vec3(0.0f, _speed, 0.0f); }
    bool inMotion(const SimTime&) override { return _speed != 0.0f; }

private:
    double _t0;
    Vec3 _from;
    float _speed;
};

class StraightMotion : public MMotion {
public:
    StraightMotion(CEntity* owner, double t0, const Vec3& from, float speed) : MMotion(owner, 2) {
        installPending(new Straight(t0, from, speed), true);
        promotePending();
    }
};

class Body : public CEntity {
public:
    Body(int type, int sequence, int typeCode, int side, const char* name, double t0, const Vec3& from, float speed) {
        _descriptor = new EntityDescriptor(this, EntityId(type, sequence));
        _descriptor->typeCode = typeCode;
        _descriptor->side = side;
        _descriptor->setName(name, int(std::string(name).size()));
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = new StraightMotion(this, t0, from, speed);
        _netControl = new EntityNetControl(this);
        _damageScaling = new DamageScaling(this, 1000.0f);
        _shape = new MShape(this, 0.5, 100.0f);
        _shape->setBoundingVolume(SphereGridVolume(8.0f, 1, 1, 1, zeroPose()));
        _shape->activate();
    }
    ~Body() override { deleteComponents(); }
};

struct Shot {
    explicit Shot(const char* n) : name(n) {}
    const char* name;
    StationLauncherList ring;
    MWeapon* weapon = nullptr;
    CEntity* target = nullptr;
    Vec3 aim;
    float within = 0.0f;
    bool fired = false, done = false;
    double firedAt = 0.0;
};

}  // namespace

int runWeaponsScenario(std::FILE* out) {
    plat::sys::setProgramPathOverride((std::filesystem::current_path() / "vexa").string());
    plat::ini::clearCache();
    SimSettings::destroy();
    plat::time::useVirtualClock(true);
    GameplayOptions::instance().resetToDefaults();
    int failures = 0;
    auto fail = [&](const std::string& what) {
        std::fprintf(out, "FAIL %s\n", what.c_str());
        ++failures;
    };
    if (!WeaponMotionParams::load()) fail("no " + WeaponMotionParams::filePath());
    {
        FlatGround ground;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        if (theSimEffectManager) theSimEffectManager->start();
        const double t0 = handler->getSimTime();
        Body f16(OT_AIRCRAFT, 1, 100, 1, "F16", t0, Vec3(0, 0, kHeight), kSpeed);
        Body mig(OT_AIRCRAFT, 2, 180, 2, "MiG29", t0, Vec3(0, 3000, kHeight), 150.0f);
        Body truck(OT_VEHICLE, 3, 0, 2, "Truck", t0, Vec3(0, 4000, 0), 0.0f);
        int32_t counter = 0;
        // The bomb's point: where a plain fall from the release lands.
        const float fall = std::sqrt(2.0f * kHeight / 9.806f);
        Shot shots[3] = {Shot("MK82"), Shot("AIM9M"), Shot("GBU12")};
        shots[0].ring.buildAndLaunch(f16.descriptor()->id, OT_BALLISTIC_WEAPON, 500, "MK82", &counter, 1,
                                     WeaponLaunchRecord{3000, 40, 241, 3, 0, 2, 0}, nullptr);
        shots[0].within = 2.0f;
        shots[1].ring.buildAndLaunch(f16.descriptor()->id, OT_HOMING_WEAPON, 570, "AIM9M", &counter, 1,
                                     WeaponLaunchRecord{400, 15, 86, 1, 18000, 1, 0}, nullptr);
        shots[1].target = &mig;
        shots[1].within = WeaponMotionParams::value(1);
        shots[2].ring.buildAndLaunch(f16.descriptor()->id, OT_GUIDED_WEAPON, 650, "GBU12", &counter, 1,
                                     WeaponLaunchRecord{2500, 35, 225, 2, 0, 2, 0}, nullptr);
        shots[2].target = &truck;
        shots[2].aim = Vec3(0, 4000, 0);
        shots[2].within = WeaponMotionParams::value(13);
        const double releaseAt[3] = {1.0, 2.0, 3.0};
        for (Shot& s : shots) {
            CEntity* e = s.ring.next();
            s.weapon = e ? e->asWeapon() : nullptr;
            if (!s.weapon) fail(std::string("no ") + s.name);
        }
        while (handler->getSimTime() - t0 < kEnd) {
            plat::time::advanceVirtualMs(10);
            handler->simulationPass();
            const double now = handler->getSimTime();
            for (CEntity* b : {static_cast<CEntity*>(&f16), static_cast<CEntity*>(&mig), static_cast<CEntity*>(&truck)})
                b->shape()->update(now, 1);
            for (int i = 0; i < 3; ++i) {
                Shot& s = shots[i];
                if (!s.weapon) continue;
                if (!s.fired && now - t0 >= releaseAt[i]) {
                    const Pose at = f16.motion()->getLocation(SimTime(now));
                    if (i == 0) s.aim = at.position + Vec3(0.0f, kSpeed * fall, -kHeight);
                    FireRequest r;
                    r.aim = Pose(s.target ? s.target->motion()->getPosition(SimTime(now)) : s.aim, EulerAngles());
                    r.target = EntityRef(s.target);
                    s.weapon->setFireRequest(r);
                    s.weapon->fire(now, at, f16.motion()->getVelocity(SimTime(now)), 0, MWeapon::Normal);
                    s.fired = true;
                    s.firedAt = now;
                    std::fprintf(out, "%.2f released %s at %.1f %.1f %.1f\n", now - t0, s.name, at.position.x,
                                 at.position.y, at.position.z);
                }
                if (s.fired && !s.done && s.weapon->state() == MWeapon::AtRest) {
                    s.done = true;
                    const Vec3 at = s.weapon->pose().position;
                    const Vec3 goal = s.target ? s.target->motion()->getPosition(SimTime(now)) : s.aim;
                    const float miss = (at - goal).length();
                    std::fprintf(out, "%.2f %s detonated at %.1f %.1f %.1f, %.1f m from its %s after %.2f s\n", now - t0,
                                 s.name, at.x, at.y, at.z, miss, s.target ? s.target->descriptor()->name() : "aim point",
                                 now - s.firedAt);
                    if (!(miss <= s.within)) fail(std::string(s.name) + " detonated outside " + std::to_string(int(s.within)) + " m");
                }
            }
        }
        for (const Shot& s : shots)
            if (s.weapon && !s.done) fail(std::string(s.name) + " never detonated");
        std::fprintf(out, "%s\n", failures ? "FAILED" : "PASSED");
    }
    plat::sys::setProgramPathOverride("");
    return failures ? 1 : 0;
}
