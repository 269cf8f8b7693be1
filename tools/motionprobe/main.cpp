// motionprobe: flies one motion of the motion component over flat terrain (height 0) and
// prints a CSV line per step: t, x, y, z, pitch, roll and heading in degrees, speed.
//   motionprobe --kind K [--category C] [--from x,y,z] [--heading DEG] [--speed V]
//               [--seconds S] [--step DT] [kind options]
//   motionprobe --scenario nellis4
// Each kind takes the options its table row lists, those outside brackets required; anything
// else, or a required option left out, prints the usage (exit 2).
// Kind 30 flies an aircraft type's flight model under a flight command instead, from the run
// tree (its tables under Resource/MD), a line a second:
//   motionprobe --kind 30 --type 100 --alt 3000 --speed 200 --bank 10 --command 16 --seconds 120
// The scenario flies four aircraft from the airfield through their autopilots and prints its
// events (run it in the run tree, whose sim.ibx it reads); exit 1 when a check fails.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CEntity/CEntity.h"
#include "CEntity/ControlledAircraft.h"
#include "MMotion/AccelerateMotion.h"
#include "MMotion/HeightChangeMotion.h"
#include "MMotion/MMotion.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MMotion/SteerMotion.h"
#include "MMotion/TurnMotion.h"
#include "MMotion/TurnToHeadingMotion.h"
#include "MMotion/YawMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/SimGameEventHandler.h"
#include "app/SimSession.h"
#include "autopilot/Autopilot.h"
#include "autopilot/ControlLoop.h"
#include "flightmodel/AircraftFlightModel.h"
#include "kernel/EntityDescriptor.h"
#include "Nellis4Scenario.h"
#include "platform/time.h"

namespace {

constexpr double kDegrees = 180.0 / 3.14159265358979;
constexpr long kMaxLines = 100000;

// Terrain at height 0 everywhere, level.
class FlatTerrain : public CLTgenAPI {
public:
    FlatTerrain() {
        _objectsLayerUp = true;
        theCLTgenAPI = this;
    }
    ~FlatTerrain() override { theCLTgenAPI = nullptr; }
    float getTerrainHeight(float, float) override { return 0.0f; }
    bool getTerrainInfo(float, float, int, float& h, float& nx, float& ny, float& nz) override {
        h = 0.0f;
        nx = ny = 0.0f;
        nz = 1.0f;
        return true;
    }
};

// An entity with a motion component of the asked category.
class ProbeEntity : public CEntity {
public:
    ProbeEntity(int objectType, int sequence, int category) {
        _descriptor = new EntityDescriptor(this, EntityId(objectType, sequence));
        _motion = new MMotion(this, category);
    }
    ~ProbeEntity() override { deleteComponents(); }
};

// An object type of each motion category, for the entity's identity.
int objectTypeOf(int category) {
    static const int types[8] = {0, 6, 3, 2, 15, 22, 7, 21};
    return types[category];
}

using Options = std::map<std::string, std::string>;

bool toNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

bool toVec3(const std::string& text, Vec3& out) {
    double v[3];
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        const size_t comma = text.find(',', start);
        const bool last = i == 2;
        if (last != (comma == std::string::npos)) return false;
        if (!toNumber(text.substr(start, last ? std::string::npos : comma - start), v[i])) return false;
        start = comma + 1;
    }
    out = Vec3(float(v[0]), float(v[1]), float(v[2]));
    return true;
}

// Reads an option as a number or a vector; absent options keep the default.
struct Reader {
    const Options& options;
    bool ok = true;
    double number(const char* key, double def) {
        auto it = options.find(key);
        double v = def;
        if (it != options.end() && !toNumber(it->second, v)) ok = false;
        return v;
    }
    Vec3 vec(const char* key, Vec3 def) {
        auto it = options.find(key);
        Vec3 v = def;
        if (it != options.end() && !toVec3(it->second, v)) ok = false;
        return v;
    }
    bool has(const char* key) const { return options.count(key) != 0; }
};

// What a kind needs besides its own motion: a path, a target entity.
struct Scene {
    std::unique_ptr<Path> path;
    std::unique_ptr<ProbeEntity> target;
};

// Gives the created motion its parameters; false on a bad option value.
using Configure = bool (*)(MotionModel& motion, Reader& in, Scene& scene, double now);

bool heightChange(MotionModel& m, Reader& in, Scene&, double) {
    m.params<HeightChangeMotionParams>()->setMotionParams(float(in.number("height", 100.0)), in.number("duration", 9.0));
    return in.ok;
}
bool turnToHeading(MotionModel& m, Reader& in, Scene&, double) {
    m.params<TurnToHeadingMotionParams>()->setMotionParams(float(in.number("rate", 0.1)), float(in.number("turn-to", 90.0)));
    return in.ok;
}
bool turn(MotionModel& m, Reader& in, Scene&, double) {
    m.params<TurnMotionParams>()->setMotionParams(float(in.number("rate", 0.1)));
    return in.ok;
}
bool yawToAzimuth(MotionModel& m, Reader& in, Scene&, double) {
    dynamic_cast<YawToAzimuthCommand*>(&m)->setTurn(float(in.number("rate", 10.0)), float(in.number("turn-to", 90.0)));
    return in.ok;
}
bool yawToTarget(MotionModel& m, Reader& in, Scene& scene, double now) {
    const Vec3 from = in.vec("to", Vec3(1000.0f, 0.0f, 0.0f));
    const Vec3 velocity = in.vec("target-velocity", Vec3(0.0f, 20.0f, 0.0f));
    if (!in.ok) return false;
    // The target runs on a line at a constant velocity.
    scene.target = std::make_unique<ProbeEntity>(6, 2, 1);
    MMotion& tm = *scene.target->motion();
    tm.createMotion(AccelerateMotion::kType);
    tm.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, velocity.length());
    tm.switchMotionAt(SimTime(now), Pose(from, EulerAngles()), velocity);
    m.auxParams<YawToTargetCommand>()->setTarget(scene.target.get());
    return true;
}
bool steer(MotionModel& m, Reader& in, Scene&, double) {
    m.params<SteerMotionParams>()->setMotionParams(float(in.number("rate", 10.0)), in.vec("to", Vec3(1000.0f, 0.0f, 0.0f)));
    return in.ok;
}
bool accelerate(MotionModel& m, Reader& in, Scene&, double) {
    m.params<AccelerateMotionParams>()->setMotionParams(in.number("duration", 1e7), float(in.number("final-speed", 0.0)));
    return in.ok;
}
bool pathMotion(MotionModel& m, Reader& in, Scene& scene, double) {
    auto it = in.options.find("path");
    if (it == in.options.end()) return false;
    std::vector<Vec3> points;
    for (size_t start = 0; start <= it->second.size();) {
        size_t semi = it->second.find(';', start);
        if (semi == std::string::npos) semi = it->second.size();
        Vec3 p;
        if (!toVec3(it->second.substr(start, semi - start), p)) return false;
        points.push_back(p);
        start = semi + 1;
    }
    if (points.size() < size_t(Path::kMinVertices) || points.size() > size_t(Path::kMaxVertices)) return false;
    scene.path = std::make_unique<Path>(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) scene.path->setVertex(int(i), points[i]);
    scene.path->buildLegs();
    const int direction = in.has("backward") ? 2 : 1;
    // With a duration the path takes that long; without one the entity keeps its speed.
    const bool timed = in.has("duration");
    const double duration = in.number("duration", 1e7);
    m.params<PathMotionParams>()->setMotionParams(scene.path.get(), direction, timed ? 2 : 1, 2, Vec3(), duration);
    return in.ok;
}

struct KindEntry {
    int kind;
    const char* name;
    const char* options;
    Configure configure;
};

const KindEntry kKinds[] = {
    {3, "height change", "--height M [--duration S]", heightChange},
    {4, "turn to heading", "--turn-to DEG [--rate RAD_S]", turnToHeading},
    {5, "turn", "[--rate RAD_S]", turn},
    {7, "yaw to azimuth", "--turn-to DEG [--rate DEG_S]", yawToAzimuth},
    {9, "yaw to a target on a line", "--to x,y,z [--target-velocity vx,vy,vz]", yawToTarget},
    {12, "steer", "--to x,y,z [--rate RAD_S]", steer},
    {13, "accelerate", "--final-speed V [--duration S]", accelerate},
    {14, "path", "--path \"x,y,z;x,y,z;...\" [--duration S] [--backward]", pathMotion},
    {30, "flight model under a command", "--type T --command C [--alt M] [--bank DEG] [--throttle 0..1]", nullptr},
};

// The first option of the kind's list outside brackets that the command line lacks, or "".
std::string missingRequired(const KindEntry& kind, const Reader& in) {
    const std::string list = kind.options;
    int depth = 0;
    for (size_t i = 0; i < list.size();) {
        if (list[i] == '[') ++depth;
        if (list[i] == ']') --depth;
        if (depth == 0 && list.compare(i, 2, "--") == 0) {
            const size_t end = list.find_first_of(" ]", i);
            const std::string name = list.substr(i + 2, end == std::string::npos ? std::string::npos : end - i - 2);
            if (!in.has(name.c_str())) return "--" + name;
            i = end == std::string::npos ? list.size() : end;
            continue;
        }
        ++i;
    }
    return "";
}

const KindEntry* findKind(int kind) {
    for (const KindEntry& k : kKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

int usage(const char* why) {
    if (why) std::fprintf(stderr, "motionprobe: %s\n", why);
    std::fprintf(stderr,
                 "usage: motionprobe --kind K [--category 1..7] [--from x,y,z] [--heading DEG] [--speed V]\n"
                 "                   [--seconds S] [--step DT] [kind options]\n"
                 "       motionprobe --scenario nellis4\n"
                 "kinds:\n");
    for (const KindEntry& k : kKinds) std::fprintf(stderr, "  %2d %-26s %s\n", k.kind, k.name, k.options);
    return 2;
}

bool isFlag(const std::string& key) { return key == "backward"; }

// Kind 30: the aircraft type's flight model started at the height, speed, heading and bank,
// then the flight command; prints what the autopilot does with the controls.
int flyAircraft(Reader& in, SimGameEventHandler& handler, double seconds) {
    const double type = in.number("type", 100.0);
    const double alt = in.number("alt", 3000.0);
    const double bank = in.number("bank", 0.0);
    const double command = in.number("command", 16.0);
    const double speed = in.number("speed", 200.0);
    const double heading = in.number("heading", 0.0);
    const Vec3 from = in.vec("from", Vec3(150000.0f, 150000.0f, 0.0f));
    if (!in.ok || type != std::floor(type) || type < 0 || type > 1e6 || command != std::floor(command) ||
        command < 0 || command > 1000)
        return usage("--type and --command must be whole numbers");
    if (!(alt > 1.0 && alt < 30000.0) || !(speed >= 0.0 && speed < 1000.0) || std::fabs(bank) > 90.0)
        return usage("--alt, --speed or --bank out of range");

    ControlledAircraft aircraft(EntityId(28, 1));
    MMotion& m = *aircraft.motion();
    MotionModel* motion = m.createMotion(30);
    if (!motion || !motion->aircraftInterface()) return usage("no flight model");
    motion->aircraftInterface()->setMotionParams(int(type));
    const float h = float(heading / kDegrees);
    const Vec3 velocity(float(speed) * std::sin(h), float(speed) * std::cos(h), 0.0f);
    const EulerAngles attitude(Angle(0.0f), Angle(float(bank / kDegrees)), Angle(h));
    m.switchMotionAt(SimTime(handler.getSimTime()), Pose(Vec3(from.x, from.y, float(alt)), attitude), velocity);
    auto* fm = dynamic_cast<AircraftFlightModel*>(m.currentMotion());
    if (!fm || !fm->tables()) {
        std::fprintf(stderr, "motionprobe: no tables for aircraft type %d (run it in the run tree)\n", int(type));
        return 1;
    }
    if (in.has("throttle")) {
        const double lever = in.number("throttle", 0.5);
        if (!in.ok || !(lever >= 0.0 && lever <= 1.0)) return usage("--throttle must be 0..1");
        motion->aircraftInterface()->setThrottle(float(lever));
    }
    const int refused = m.flightCommand(int(command), nullptr, nullptr);
    if (refused) std::fprintf(stderr, "motionprobe: flight command %d answered %d\n", int(command), refused);

    std::printf("t,height,speed,heading_deg,pitch_deg,roll_deg,roll_stick,pitch_stick,pedals,throttle,loop\n");
    const double t0 = handler.getSimTime();
    // The flight model integrates once a frame: frames of a 60 Hz display.
    constexpr long frameMs = 16;
    long elapsedMs = 0;
    for (long second = 0; second <= long(seconds); ++second) {
        while (elapsedMs < second * 1000) {
            plat::time::advanceVirtualMs(uint32_t(std::min(frameMs, second * 1000 - elapsedMs)));
            elapsedMs += std::min(frameMs, second * 1000 - elapsedMs);
            handler.stepFrame();
        }
        const SimTime now(handler.getSimTime());
        const Pose p = m.getLocation(now);
        double compass = p.angles.yaw.value() * kDegrees;
        if (compass < 0.0) compass += 360.0;
        const Autopilot* ap = m.autopilot();
        const ControlLoop* loop = ap ? ap->activeLoop() : nullptr;
        const ControlLoop* phase = loop ? loop->currentPhase() : nullptr;
        std::printf("%.1f,%.1f,%.1f,%.1f,%.2f,%.2f,%.3f,%.3f,%.3f,%.3f,%s%s%s\n", now.seconds() - t0, p.position.z,
                    m.speed(now), compass, p.angles.pitch.value() * kDegrees, p.angles.roll.value() * kDegrees,
                    fm->rollStick, fm->pitchStick, fm->pedals,
                    fm->state().act[FlightModelState::kThrottleLever], loop ? loop->name() : "-",
                    phase ? "/" : "", phase ? phase->name() : "");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) return usage(("unexpected argument " + a).c_str());
        const std::string key = a.substr(2);
        if (isFlag(key)) {
            options[key] = "";
            continue;
        }
        if (i + 1 >= argc) return usage(("--" + key + " needs a value").c_str());
        options[key] = argv[++i];
    }
    static const char* const kKnown[] = {"kind", "category", "from", "heading", "speed", "seconds", "step",
                                         "height", "duration", "rate", "turn-to", "to", "target-velocity",
                                         "final-speed", "path", "backward", "type", "alt", "bank", "command", "throttle",
                                         "scenario"};
    for (const auto& [key, value] : options) {
        bool known = false;
        for (const char* k : kKnown) known = known || key == k;
        if (!known) return usage(("unknown option --" + key).c_str());
    }
    if (auto it = options.find("scenario"); it != options.end()) {
        if (options.size() != 1 || it->second != "nellis4") return usage("the one scenario is nellis4, alone");
        const int result = runNellis4Scenario(stdout);
        plat::time::useVirtualClock(false);
        return result;
    }
    Reader in{options};
    if (!in.has("kind")) return usage("--kind is required");
    const double kindNumber = in.number("kind", 0.0);
    const KindEntry* kind = (in.ok && kindNumber == std::floor(kindNumber) && std::fabs(kindNumber) < 1000.0) ? findKind(int(kindNumber)) : nullptr;
    if (!kind) return usage("no such kind");
    if (const std::string missing = missingRequired(*kind, in); !missing.empty())
        return usage(("kind " + std::to_string(kind->kind) + " needs " + missing).c_str());
    const double category = in.number("category", 1.0);
    const Vec3 from = in.vec("from", Vec3());
    const double heading = in.number("heading", 0.0);
    const double speed = in.number("speed", 0.0);
    const double seconds = in.number("seconds", 10.0);
    const double step = in.number("step", 0.5);
    if (!in.ok) return usage("a value is not a number or not x,y,z");
    if (category < 1 || category > 7 || category != std::floor(category)) return usage("--category must be 1..7");
    if (!(step >= 0.001) || seconds < 0.0 || seconds / step > kMaxLines) return usage("--step or --seconds out of range");

    plat::time::useVirtualClock(true);
    int rc = 0;
    {
        FlatTerrain terrain;
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        plat::time::advanceVirtualMs(1000);
        handler->stepFrame();
        const double t0 = handler->getSimTime();
        const int cat = int(category);
        Scene scene;
        ProbeEntity entity(objectTypeOf(cat), 1, cat);
        MMotion& m = *entity.motion();
        MotionModel* motion = kind->configure ? m.createMotion(kind->kind) : nullptr;
        if (!kind->configure) {
            rc = flyAircraft(in, *handler, seconds);
        } else if (!motion || !kind->configure(*motion, in, scene, t0)) {
            rc = usage("a kind option is missing or bad");
        } else {
            const float h = float(heading / kDegrees);
            const Vec3 velocity(float(speed) * std::sin(h), float(speed) * std::cos(h), 0.0f);
            m.switchMotionAt(SimTime(t0), Pose(from, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(h))), velocity);
            std::printf("t,x,y,z,pitch_deg,roll_deg,heading_deg,speed\n");
            const long lines = long(std::floor(seconds / step + 1e-9));
            long elapsedMs = 0;
            for (long k = 0; k <= lines; ++k) {
                const long dueMs = std::lround(k * step * 1000.0);
                if (dueMs > elapsedMs) {
                    plat::time::advanceVirtualMs(uint32_t(dueMs - elapsedMs));
                    elapsedMs = dueMs;
                    handler->stepFrame();
                }
                const SimTime now(handler->getSimTime());
                const Pose p = m.getLocation(now);
                double compass = p.angles.yaw.value() * kDegrees;
                if (compass < 0.0) compass += 360.0;
                std::printf("%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", now.seconds() - t0, p.position.x, p.position.y,
                            p.position.z, p.angles.pitch.value() * kDegrees, p.angles.roll.value() * kDegrees, compass,
                            m.speed(now));
            }
        }
    }
    plat::time::useVirtualClock(false);
    return rc;
}
