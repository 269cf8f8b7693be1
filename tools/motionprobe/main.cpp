// motionprobe: flies one motion of the motion component over flat terrain (height 0) and
// prints a CSV line per step: t, x, y, z, pitch, roll and heading in degrees, speed.
//   motionprobe --kind K [--category C] [--from x,y,z] [--heading DEG] [--speed V]
//               [--seconds S] [--step DT] [kind options]
//   motionprobe --scenario nellis4
//   motionprobe --scenario dogfight|shootdown [--seed N]
//   motionprobe --scenario startcombat
//   motionprobe --scenario weapons|range
// Each kind takes the options its table row lists, those outside brackets required; anything
// else, or a required option left out, prints the usage (exit 2).
// Kind 30 flies an aircraft type's flight model under a flight command instead, from the run
// tree (its tables under Resource/MD), a line a second:
//   motionprobe --kind 30 --type 100 --alt 3000 --speed 200 --bank 10 --command 16 --seconds 120
// The scenario flies four aircraft from the airfield through their autopilots and prints its
// events (run it in the run tree, whose sim.ibx it reads); exit 1 when a check fails. The
// combat scenarios fly an F16 against a MiG29 in the dogfight motion (CombatScenario.h).
// --seed sets the wall clock from which the motions reseed the generator.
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
#include "MMotion/ControlledMotion.h"
#include "MMotion/DestructionMotion.h"
#include "MMotion/DogFightMotion.h"
#include "MMotion/HeightChangeMotion.h"
#include "MCockpit/MCockpit.h"
#include "MMotion/MMotion.h"
#include "MMotion/Path.h"
#include "MMotion/PathMotion.h"
#include "MMotion/RealFlightMotion.h"
#include "MMotion/SmartChaseEntity.h"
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
#include "ProbeFuel.h"
#include "mission/MissionLoader.h"
#include "CombatScenario.h"
#include "WeaponsScenario.h"
#include "LoopsScenario.h"
#include "Nellis4Scenario.h"
#include "StartCombatScenario.h"
#include "platform/time.h"

namespace {

// The whole text must be one finite number: "12x", an empty text, "inf" and "nan" are refused. The
// output may already hold the part that was read, 12 for "12x", so a caller must look at the
// result before using it.
bool toNumberText(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Multiplying turns radians into degrees and dividing turns degrees into radians: 90 / kDegrees is
// about 1.571.
constexpr double kDegrees = 180.0 / 3.14159265358979;
// Upper bound for seconds divided by step: 100 s at a step of 0.001 s is just accepted.
constexpr long kMaxLines = 100000;

// Level terrain at a height (0 unless --terrain flat:H), or a ramp rising northward (+y) from
// height 0 at y = 0 at a slope in percent (--terrain ramp:S).
class FlatTerrain : public CLTgenAPI {
public:
    // The slope comes in percent and is kept as a ratio: ramp:10 gives 0.1, so the ground is 100 m
    // high 1000 m north. The constructor installs the object as the terrain service.
    explicit FlatTerrain(float height = 0.0f, float slopePercent = 0.0f) : _height(height), _slope(slopePercent / 100.0f) {
        _objectsLayerUp = true;
        theCLTgenAPI = this;
    }
    // The global pointer is cleared, not restored, so one such terrain lives at a time and it has
    // to outlast whatever asks for heights.
    ~FlatTerrain() override { theCLTgenAPI = nullptr; }
    float getTerrainHeight(float, float y) override { return _height + (y > 0.0f ? _slope * y : 0.0f); }
    // The normal is (0, -s, 1) scaled to length 1, so it leans back against the rise. For ramp:100
    // it is about (0, -0.707, 0.707); at y = 0 and south of it the ground is level and the normal
    // points straight up.
    bool getTerrainInfo(float x, float y, int, float& h, float& nx, float& ny, float& nz) override {
        h = getTerrainHeight(x, y);
        const float s = y > 0.0f ? _slope : 0.0f, n = std::sqrt(1.0f + s * s);
        nx = 0.0f;
        ny = -s / n;
        nz = 1.0f / n;
        return true;
    }

private:
    float _height, _slope;
};

// --terrain flat:H or ramp:S; false for anything else.
bool parseTerrain(const std::string& text, float& height, float& slope) {
    double v = 0.0;
    // Both are cleared first, so the value that the text does not mention is 0 for the caller.
    height = slope = 0.0f;
    if (text.compare(0, 5, "flat:") == 0 && toNumberText(text.substr(5), v) && std::fabs(v) < 1e5) {
        height = float(v);
        return true;
    }
    if (text.compare(0, 5, "ramp:") == 0 && toNumberText(text.substr(5), v) && std::fabs(v) <= 100.0) {
        slope = float(v);
        return true;
    }
    return false;
}

// An entity with a motion component of the asked category.
class ProbeEntity : public CEntity {
public:
    // The constructor makes an identity and a motion and no other component; deleteComponents in
    // the destructor releases them.
    ProbeEntity(int objectType, int sequence, int category) {
        _descriptor = new EntityDescriptor(this, EntityId(objectType, sequence));
        _motion = new MMotion(this, category);
    }
    ~ProbeEntity() override { deleteComponents(); }
};

// An object type of each motion category, for the entity's identity.
int objectTypeOf(int category) {
    // The category is the index and is not checked here; main lets through 1 to 7, and slot 0 is
    // filler. Category 3, the default of the stick kinds, gives object type 2.
    static const int types[8] = {0, 6, 3, 2, 15, 22, 7, 21};
    return types[category];
}

using Options = std::map<std::string, std::string>;

bool toNumber(const std::string& text, double& out) { return toNumberText(text, out); }

// Exactly three numbers separated by two commas. The third part must have no comma after it, so
// "1,2" fails at the second number and "1,2,3,4" at the third.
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
    // Reached when all three numbers are good, so a failed call leaves the caller's vector as it
    // was.
    out = Vec3(float(v[0]), float(v[1]), float(v[2]));
    return true;
}

// Reads an option as a number or a vector; absent options keep the default.
struct Reader {
    // The map is referenced, not copied, and must outlive the reader.
    const Options& options;
    // Once a value is bad this stays false, so callers can read several options in a row and test
    // it once before using the values.
    bool ok = true;
    double number(const char* key, double def) {
        auto it = options.find(key);
        double v = def;
        // A text that fails may still have changed v, so the returned number means something just
        // as long as ok holds.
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
    // The motion is given plain pointers to these two objects, so the scene owns them and must
    // outlive the entity that flies the motion.
    std::unique_ptr<Path> path;
    std::unique_ptr<ProbeEntity> target;
};

// Gives the created motion its parameters; false on a bad option value.
using Configure = bool (*)(MotionModel& motion, Reader& in, Scene& scene, double now);

// As in the other configure functions, ok is still true on entry because main has tested it, so
// false on return points to one of this kind's own options.
bool heightChange(MotionModel& m, Reader& in, Scene&, double) {
    m.params<HeightChangeMotionParams>()->setMotionParams(float(in.number("height", 100.0)), in.number("duration", 9.0));
    return in.ok;
}
bool turnToHeading(MotionModel& m, Reader& in, Scene&, double) {
    // Both values are passed on as typed: the rate in radians per second, the heading in degrees.
    // The yaw kind below takes degrees for both.
    m.params<TurnToHeadingMotionParams>()->setMotionParams(float(in.number("rate", 0.1)), float(in.number("turn-to", 90.0)));
    return in.ok;
}
bool turn(MotionModel& m, Reader& in, Scene&, double) {
    m.params<TurnMotionParams>()->setMotionParams(float(in.number("rate", 0.1)));
    return in.ok;
}
bool yawToAzimuth(MotionModel& m, Reader& in, Scene&, double) {
    // The model of this kind is its own parameter object, reached by a cast, so this function
    // belongs to the table row of kind 7 and must not be paired with another kind.
    dynamic_cast<YawToAzimuthParams*>(&m)->setTurn(float(in.number("rate", 10.0)), float(in.number("turn-to", 90.0)));
    return in.ok;
}
// Here --to is the target's position at the start, not a point to fly to. The values are tested
// before the target entity is built.
bool yawToTarget(MotionModel& m, Reader& in, Scene& scene, double now) {
    const Vec3 from = in.vec("to", Vec3(1000.0f, 0.0f, 0.0f));
    const Vec3 velocity = in.vec("target-velocity", Vec3(0.0f, 20.0f, 0.0f));
    if (!in.ok) return false;
    // The target runs on a line at a constant velocity.
    scene.target = std::make_unique<ProbeEntity>(6, 2, 1);
    MMotion& tm = *scene.target->motion();
    tm.createMotion(AccelerateMotion::kType);
    // A duration of 0 and a final speed equal to the starting speed leave nothing to accelerate.
    // The parameters go to the pending motion, before switchMotionAt starts it.
    tm.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, velocity.length());
    tm.switchMotionAt(SimTime(now), Pose(from, EulerAngles()), velocity);
    m.auxParams<YawToTargetParams>()->setTarget(scene.target.get());
    return true;
}
// An aircraft flying straight at a constant velocity, the target of the chasing kinds.
bool makeTarget(Reader& in, Scene& scene, double now) {
    const Vec3 from = in.vec("target", Vec3(0.0f, 3000.0f, 1000.0f));
    const Vec3 velocity = in.vec("target-velocity", Vec3(0.0f, 150.0f, 0.0f));
    if (!in.ok) return false;
    scene.target = std::make_unique<ProbeEntity>(3, 2, 2);
    MMotion& tm = *scene.target->motion();
    tm.createMotion(AccelerateMotion::kType);
    tm.pendingMotion()->params<AccelerateMotionParams>()->setMotionParams(0.0, velocity.length());
    // The arguments are x then y because headings are measured from north, clockwise: (0, 150, 0)
    // gives 0 and (150, 0, 0) gives a quarter turn to the east.
    const float heading = safeAtan2(velocity.x, velocity.y);
    tm.switchMotionAt(SimTime(now), Pose(from, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(heading))), velocity);
    return true;
}
bool smartChase(MotionModel& m, Reader& in, Scene& scene, double now) {
    if (!makeTarget(in, scene, now)) return false;
    // The option values were already tested in makeTarget, and no further ones are read here.
    m.params<SmartChaseEntityParams>()->setMotionParams(scene.target.get(), 10.0f, 200.0f, 500.0f);
    return true;
}
bool dogfight(MotionModel& m, Reader& in, Scene& scene, double now) {
    if (!makeTarget(in, scene, now)) return false;
    m.params<DogFightMotionParams>()->setMotionParams(scene.target.get());
    return true;
}
bool destruction(MotionModel& m, Reader& in, Scene&, double) {
    // One option feeds both parameters: without it they are 2 and 6, while --duration 4 makes both
    // 4.
    m.params<DestructionMotionParams>()->setMotionParams(in.number("duration", 2.0), in.number("duration", 6.0));
    return in.ok;
}
bool realFlight(MotionModel& m, Reader&, Scene&, double) {
    // Takes no options of its own; the stick and throttle reach the motion later, from the timed
    // inputs that flyHelicopter plays.
    m.params<RealFlightMotionParams>()->setMotionParams();
    return true;
}
bool controlledFlight(MotionModel& m, Reader&, Scene&, double) {
    m.params<ControlledMotionParams>()->setMotionParams();
    return true;
}

// "t:joy a,b; t:throttle v; t:hover; t:pedals v" in time order.
struct TimedInput {
    // Seconds from the start of the flight.
    double time;
    MotionInput input;
};
// Cuts the text at semicolons, then each item at its colon and first space. In "0:joy 0.5,0;
// 2:hover" the first item gives time 0, verb joy and arguments "0.5,0"; the second is trimmed and
// has no arguments. On false, the items read so far remain in the list.
bool parseInputs(const std::string& text, std::vector<TimedInput>& out) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        start = end + 1;
        const size_t first = item.find_first_not_of(' '), last = item.find_last_not_of(' ');
        // Blank items are skipped, so a trailing semicolon does no harm.
        if (first == std::string::npos) continue;
        item = item.substr(first, last - first + 1);
        const size_t colon = item.find(':');
        double t = 0.0, a = 0.0, b = 0.0;
        if (colon == std::string::npos || !toNumber(item.substr(0, colon), t) || t < 0.0) return false;
        // Equal times are allowed, earlier ones are not: flyHelicopter walks the list with a
        // single index, and an item out of order would be held up by the later one before it.
        if (!out.empty() && t < out.back().time) return false;
        const std::string rest = item.substr(colon + 1);
        const size_t space = rest.find(' ');
        const std::string verb = rest.substr(0, space), args = space == std::string::npos ? "" : rest.substr(space + 1);
        MotionInput in;
        // A joystick item with bad arguments is refused inside its branch. The other verbs test
        // their arguments in the condition, so a bad number there ends in the final else together
        // with unknown verbs.
        if (verb == "joy") {
            const size_t comma = args.find(',');
            if (comma == std::string::npos || !toNumber(args.substr(0, comma), a) || !toNumber(args.substr(comma + 1), b))
                return false;
            in = MotionInput::joystick(float(a), float(b));
        } else if (verb == "throttle" && toNumber(args, a)) {
            in = MotionInput::throttle(float(a));
        } else if (verb == "pedals" && toNumber(args, a)) {
            in = MotionInput::pedals(float(a));
        } else if (verb == "hover" && args.empty()) {
            in.type = MotionInput::StartHover;
        } else {
            return false;
        }
        out.push_back({t, in});
    }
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
    // The bound includes the end of the text, so a trailing semicolon yields one more, empty
    // point, which toVec3 refuses. This is stricter than parseInputs, where blank items are
    // dropped.
    for (size_t start = 0; start <= it->second.size();) {
        size_t semi = it->second.find(';', start);
        if (semi == std::string::npos) semi = it->second.size();
        Vec3 p;
        if (!toVec3(it->second.substr(start, semi - start), p)) return false;
        points.push_back(p);
        start = semi + 1;
    }
    // The number of points is checked against the path's own limits before a path is made.
    if (points.size() < size_t(Path::kMinVertices) || points.size() > size_t(Path::kMaxVertices)) return false;
    scene.path = std::make_unique<Path>(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) scene.path->setVertex(int(i), points[i]);
    // The legs are built from the vertices, so this comes after the last one is set.
    scene.path->buildLegs();
    const int direction = in.has("backward") ? 2 : 1;
    // With a duration the path takes that long; without one the entity keeps its speed.
    const bool timed = in.has("duration");
    const double duration = in.number("duration", 1e7);
    // The third argument is 2 when the duration governs and 1 when the entity keeps its speed. The
    // path is passed as a plain pointer and stays owned by the scene.
    m.params<PathMotionParams>()->setMotionParams(scene.path.get(), direction, timed ? 2 : 1, 2, Vec3(), duration);
    return in.ok;
}

// The options text does two jobs: it is printed in the usage, and missingRequired reads it to find
// which options must be given. Moving an option into or out of the brackets therefore changes what
// the program accepts.
struct KindEntry {
    int kind;
    const char* name;
    const char* options;
    Configure configure;
};

// A null configure function marks a kind that flyAircraft handles with an aircraft of its own;
// main tests for it before creating a motion.
const KindEntry kKinds[] = {
    {3, "height change", "--height M [--duration S]", heightChange},
    {4, "turn to heading", "--turn-to DEG [--rate RAD_S]", turnToHeading},
    {5, "turn", "[--rate RAD_S]", turn},
    {7, "yaw to azimuth", "--turn-to DEG [--rate DEG_S]", yawToAzimuth},
    {9, "yaw to a target on a line", "--to x,y,z [--target-velocity vx,vy,vz]", yawToTarget},
    {11, "smart chase of a target on a line", "--target x,y,z [--target-velocity vx,vy,vz] [--seed N]", smartChase},
    {12, "steer", "--to x,y,z [--rate RAD_S]", steer},
    {13, "accelerate", "--final-speed V [--duration S]", accelerate},
    {14, "path", "--path \"x,y,z;x,y,z;...\" [--duration S] [--backward]", pathMotion},
    {16, "controlled flight of the player's aircraft", "[--inputs \"t:joy a,b; t:throttle v; t:hover; t:pedals v\"] [--terrain flat:H|ramp:S]", controlledFlight},
    {17, "real flight of the player's aircraft", "[--inputs \"t:joy a,b; t:throttle v; t:hover; t:pedals v\"] [--terrain flat:H|ramp:S]", realFlight},
    {18, "dogfight against a target on a line", "--target x,y,z [--target-velocity vx,vy,vz] [--seed N]", dogfight},
    {20, "destruction (fall by category)", "[--duration S]", destruction},
    {30, "flight model under a command", "--type T --command C [--alt M] [--bank DEG] [--throttle 0..1]", nullptr},
};

// The first option of the kind's list outside brackets that the command line lacks, or "".
std::string missingRequired(const KindEntry& kind, const Reader& in) {
    // Walks the text while counting open brackets. For "--height M [--duration S]" it finds
    // --height at depth 0 and asks for it, passes over M, and ignores --duration because the depth
    // is then 1.
    const std::string list = kind.options;
    int depth = 0;
    for (size_t i = 0; i < list.size();) {
        if (list[i] == '[') ++depth;
        if (list[i] == ']') --depth;
        if (depth == 0 && list.compare(i, 2, "--") == 0) {
            // The name ends at the next space or closing bracket, or with the text.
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

// Returns the exit code 2 so that a caller can report and leave in one statement. The text goes to
// stderr, which keeps it out of the CSV on stdout.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "motionprobe: %s\n", why);
    std::fprintf(stderr,
                 "usage: motionprobe --kind K [--category 1..7] [--from x,y,z] [--heading DEG] [--speed V]\n"
                 "                   [--seconds S] [--step DT] [kind options]\n"
                 "       motionprobe --scenario nellis4|dogfight2|formation4|strike|tanker2|startcombat\n"
                 "       motionprobe --scenario dogfight|shootdown [--seed N]\n"
                 "       motionprobe --scenario weapons|range\n"
                 "kinds:\n");
    for (const KindEntry& k : kKinds) std::fprintf(stderr, "  %2d %-26s %s\n", k.kind, k.name, k.options);
    return 2;
}

// A flag is stored without a value; any other option takes the next argument, whatever it looks
// like.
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
    // Whole numbers within these bounds convert to int without loss below, and one test of ok
    // covers the options read so far.
    if (!in.ok || type != std::floor(type) || type < 0 || type > 1e6 || command != std::floor(command) ||
        command < 0 || command > 1000)
        return usage("--type and --command must be whole numbers");
    // The ranges are written as negated conditions, so a value passes by lying inside them.
    if (!(alt > 1.0 && alt < 30000.0) || !(speed >= 0.0 && speed < 1000.0) || std::fabs(bank) > 90.0)
        return usage("--alt, --speed or --bank out of range");

    // This kind flies its own aircraft and not the entity made in main, because it needs a cockpit
    // with an engine and fuel.
    ControlledAircraft aircraft(EntityId(28, 1));
    aircraft.cockpit()->engine().setFuel(kProbeFuel);
    MMotion& m = *aircraft.motion();
    MotionModel* motion = m.createMotion(30);
    if (!motion || !motion->aircraftInterface()) return usage("no flight model");
    // The type is set while the motion is still pending, before the switch below starts it.
    motion->aircraftInterface()->setMotionParams(int(type));
    const float h = float(heading / kDegrees);
    // Headings run clockwise from north, so the sine gives the east part: at heading 90 the whole
    // speed lies along x.
    const Vec3 velocity(float(speed) * std::sin(h), float(speed) * std::cos(h), 0.0f);
    const EulerAngles attitude(Angle(0.0f), Angle(float(bank / kDegrees)), Angle(h));
    // The height comes from --alt; the z of --from is not used by this kind.
    m.switchMotionAt(SimTime(handler.getSimTime()), Pose(Vec3(from.x, from.y, float(alt)), attitude), velocity);
    // Missing tables are noticed here, after the switch, on the motion that has become current;
    // the sticks and the throttle lever are printed from this same object.
    auto* fm = dynamic_cast<AircraftFlightModel*>(m.currentMotion());
    if (!fm || !fm->tables()) {
        std::fprintf(stderr, "motionprobe: no tables for aircraft type %d (run it in the run tree)\n", int(type));
        return 1;
    }
    // This option is read after the test above, so ok has to be tested again. Without it the lever
    // is left as the model set it.
    if (in.has("throttle")) {
        const double lever = in.number("throttle", 0.5);
        if (!in.ok || !(lever >= 0.0 && lever <= 1.0)) return usage("--throttle must be 0..1");
        motion->aircraftInterface()->setThrottle(float(lever));
    }
    // The command is given once the model flies. A refusal is reported but does not end the run,
    // and the lines then show the flight without it.
    const int refused = m.flightCommand(int(command), nullptr, nullptr);
    if (refused) std::fprintf(stderr, "motionprobe: flight command %d answered %d\n", int(command), refused);

    std::printf("t,height,speed,heading_deg,pitch_deg,roll_deg,roll_stick,pitch_stick,pedals,throttle,loop\n");
    const double t0 = handler.getSimTime();
    // The flight model integrates once a frame: frames of a 60 Hz display.
    constexpr long frameMs = 16;
    long elapsedMs = 0;
    // Each printed second is filled with 16 ms frames and a shorter last one: 62 frames make 992
    // ms and the 63rd lasts 8 ms, so lines fall on whole seconds and no error builds up.
    for (long second = 0; second <= long(seconds); ++second) {
        while (elapsedMs < second * 1000) {
            plat::time::advanceVirtualMs(uint32_t(std::min(frameMs, second * 1000 - elapsedMs)));
            // Must use the same expression as the line above, with elapsedMs still unchanged, so
            // that the count agrees with the clock.
            elapsedMs += std::min(frameMs, second * 1000 - elapsedMs);
            handler.stepFrame();
        }
        const SimTime now(handler.getSimTime());
        const Pose p = m.getLocation(now);
        // The yaw may be negative, while a compass heading runs from 0 to 360: -90 is printed as
        // 270.
        double compass = p.angles.yaw.value() * kDegrees;
        if (compass < 0.0) compass += 360.0;
        // There may be no autopilot, no active loop or no phase; each step allows for null, and
        // the last column shows "-" without a loop and "loop/phase" with both.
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

// The stick-driven kinds fly the player's aircraft (only it gets the touchdown test), take the
// timed inputs and print the hover flag, the motion mode and (kind 16) whether terrain
// following is on besides the pose.
int flyHelicopter(MMotion& m, ProbeEntity& entity, const std::vector<TimedInput>& inputs, SimGameEventHandler& handler,
                  double t0, double seconds, double step) {
    // The casts tell the two stick kinds apart: the one that does not match is null, and the mode
    // and terrain-following columns are chosen by that.
    auto* flight = dynamic_cast<RealFlightMotion*>(m.currentMotion());
    auto* controlled = dynamic_cast<ControlledMotion*>(m.currentMotion());
    std::printf("t,x,y,z,pitch_deg,roll_deg,heading_deg,speed,hover,mode,follow\n");
    // The small addition guards against quotients that fall just short: 0.3 / 0.1 is slightly
    // under 3 in double and would lose its last line. Counting from 0 prints one line more, the
    // starting pose.
    const long lines = long(std::floor(seconds / step + 1e-9));
    constexpr long kFrameMs = 50;
    long elapsedMs = 0;
    size_t next = 0;
    for (long k = 0; k <= lines; ++k) {
        // The due time is rounded from the total and not summed from rounded steps, so errors do
        // not add up: a step of 0.0015 s gives 2, 3, 5 and 6 ms.
        const long dueMs = std::lround(k * step * 1000.0);
        while (elapsedMs < dueMs) {
            // Long steps are split into frames of at most 50 ms, so the flight and the inputs do
            // not depend on a coarse output step; a step of 0.5 s takes ten frames.
            const long ms = std::min(kFrameMs, dueMs - elapsedMs);
            plat::time::advanceVirtualMs(uint32_t(ms));
            elapsedMs += ms;
            handler.stepFrame();
            // Inputs take effect after the first frame that reaches their time: with full frames,
            // one at 0.12 s is applied at 150 ms, and one at 0 after the first frame. The index
            // moves forward only, which is why the list must be in time order.
            for (; next < inputs.size() && inputs[next].time * 1000.0 <= double(elapsedMs); ++next) {
                MotionInput in = inputs[next].input;
                m.handleMotionInput(in);
            }
        }
        const SimTime now(handler.getSimTime());
        const Pose p = m.getLocation(now);
        double compass = p.angles.yaw.value() * kDegrees;
        if (compass < 0.0) compass += 360.0;
        const int mode = flight ? flight->committed().motionMode : controlled ? controlled->committed().motionMode : 0;
        std::printf("%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%d,%d,%d\n", now.seconds() - t0, p.position.x, p.position.y,
                    p.position.z, p.angles.pitch.value() * kDegrees, p.angles.roll.value() * kDegrees, compass,
                    m.speed(now), m.currentMotion()->isInHover(now) ? 1 : 0, mode,
                    controlled ? controlled->committed().terrainFollowing : 0);
    }
    (void)entity;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // At least one character must follow the dashes, so a bare "--" is refused.
        if (a.size() < 3 || a.compare(0, 2, "--") != 0) return usage(("unexpected argument " + a).c_str());
        const std::string key = a.substr(2);
        if (isFlag(key)) {
            options[key] = "";
            continue;
        }
        if (i + 1 >= argc) return usage(("--" + key + " needs a value").c_str());
        // Takes the next argument unseen, which lets negative numbers through. An option given
        // twice keeps its last value.
        options[key] = argv[++i];
    }
    // One list for all kinds and scenarios: a new option of a kind has to be added here as well as
    // in its table row, or it is refused as unknown.
    static const char* const kKnown[] = {"kind", "category", "from", "heading", "speed", "seconds", "step",
                                         "height", "duration", "rate", "turn-to", "to", "target-velocity",
                                         "final-speed", "path", "backward", "type", "alt", "bank", "command", "throttle",
                                         "scenario", "target", "seed", "inputs", "terrain"};
    for (const auto& [key, value] : options) {
        bool known = false;
        for (const char* k : kKnown) known = known || key == k;
        if (!known) return usage(("unknown option --" + key).c_str());
    }
    Reader in{options};
    const double seed = in.number("seed", 1.0);
    // Bounded to what an int holds, because the combat scenario receives the seed as one.
    if (!in.ok || seed != std::floor(seed) || seed < 0 || seed > 2147483647.0) return usage("--seed must be a whole number");
    if (auto it = options.find("scenario"); it != options.end()) {
        const std::string& name = it->second;
        if (name == "nellis4") {
            // The single entry allowed is --scenario itself; the other scenario branches count the
            // same way.
            if (options.size() != 1) return usage("the nellis4 scenario takes no options");
            const int result = runNellis4Scenario(stdout);
            plat::time::useVirtualClock(false);
            return result;
        }
        if (name == "range") {
            if (options.size() != 1) return usage("the range scenario takes no options");
            return runRangeScenario(stdout);
        }
        if (name == "weapons") {
            if (options.size() != 1) return usage("the weapons scenario takes no options");
            const int result = runWeaponsScenario(stdout);
            // The scenario returns with the virtual clock still on, so it is switched back here.
            plat::time::useVirtualClock(false);
            return result;
        }
        if (name == "startcombat") {
            if (options.size() != 1) return usage("the startcombat scenario takes no options");
            return runStartCombatScenario(stdout);
        }
        if (name == "dogfight2" || name == "formation4" || name == "strike" || name == "tanker2") {
            if (options.size() != 1) return usage("the loop scenarios take no options");
            return runLoopsScenario(name.c_str(), stdout);
        }
        if (name != "dogfight" && name != "shootdown")
            return usage("the scenarios are nellis4, dogfight2, formation4, strike, tanker2, dogfight, shootdown, startcombat "
                         "and weapons");
        // With a seed the map holds two entries, otherwise one; any other option makes the count
        // wrong.
        if (options.size() != (in.has("seed") ? 2u : 1u)) return usage("a combat scenario takes only --seed");
        return runCombatScenario(name.c_str(), int(seed), stdout);
    }
    if (!in.has("kind")) return usage("--kind is required");
    const double kindNumber = in.number("kind", 0.0);
    // The value is tested for being whole and small before it is converted, so 3.5 ends as "no
    // such kind" and is not cut down to 3.
    const KindEntry* kind = (in.ok && kindNumber == std::floor(kindNumber) && std::fabs(kindNumber) < 1000.0) ? findKind(int(kindNumber)) : nullptr;
    if (!kind) return usage("no such kind");
    // Checked before the clock, session or entity exist, so leaving needs no cleanup.
    if (const std::string missing = missingRequired(*kind, in); !missing.empty())
        return usage(("kind " + std::to_string(kind->kind) + " needs " + missing).c_str());
    const bool stickKind = kind->kind == RealFlightMotion::kType || kind->kind == ControlledMotion::kType;
    const double category = in.number("category", stickKind ? 3.0 : 1.0);
    float groundHeight = 0.0f, groundSlope = 0.0f;
    // The test with has comes first because operator[] would add an empty entry for an absent key.
    if (in.has("terrain") && !parseTerrain(options["terrain"], groundHeight, groundSlope))
        return usage("--terrain is flat:H or ramp:S");
    std::vector<TimedInput> inputs;
    if (in.has("inputs") && (!stickKind || !parseInputs(options["inputs"], inputs)))
        return usage("--inputs is \"t:joy a,b; t:throttle v; t:hover; t:pedals v\" in time order, for kinds 16 and 17");
    const Vec3 from = in.vec("from", Vec3());
    const double heading = in.number("heading", 0.0);
    const double speed = in.number("speed", 0.0);
    const double seconds = in.number("seconds", 10.0);
    const double step = in.number("step", 0.5);
    // One test for the six values read above; the ranges are checked after it.
    if (!in.ok) return usage("a value is not a number or not x,y,z");
    if (category < 1 || category > 7 || category != std::floor(category)) return usage("--category must be 1..7");
    // The virtual clock advances in whole milliseconds, so a step below one would print several
    // lines for the same moment.
    if (!(step >= 0.001) || seconds < 0.0 || seconds / step > kMaxLines) return usage("--step or --seconds out of range");

    plat::time::useVirtualClock(true);
    int rc = 0;
    {
        // Declared first so that it is destroyed last: its destructor clears the terrain pointer
        // once the session, the scene and the entity are gone. The block ends all of them before
        // the real clock returns.
        FlatTerrain terrain(groundHeight, groundSlope);
        SimSession session;
        SimGameEventHandler* handler = theSimGameEventHandler;
        handler->run();
        plat::time::advanceVirtualMs(1000);
        handler->stepFrame();
        // The wall clock is set from the seed before any motion is created, so runs with the same
        // seed start from the same wall time.
        plat::time::setVirtualWallSeconds(int64_t(seed));
        const double t0 = handler->getSimTime();
        const int cat = int(category);
        // Declared before the entity, and so destroyed after it, because the entity's motion
        // points at the scene's path and target.
        Scene scene;
        ProbeEntity entity(objectTypeOf(cat), 1, cat);
        MMotion& m = *entity.motion();
        // The player globals are set before the motion is created and configured, so the stick
        // kinds find their entity as the player from the beginning.
        if (stickKind) {
            playerEntityId = entity.descriptor()->id;
            playerEntity = &entity;
        }
        MotionModel* motion = kind->configure ? m.createMotion(kind->kind) : nullptr;
        if (!kind->configure) {
            rc = flyAircraft(in, *handler, seconds);
        } else if (!motion || !kind->configure(*motion, in, scene, t0)) {
            // The code is stored and not returned, so the player globals are still cleared and the
            // clock restored below.
            rc = usage("a kind option is missing or bad");
        } else {
            const float h = float(heading / kDegrees);
            const Vec3 velocity(float(speed) * std::sin(h), float(speed) * std::cos(h), 0.0f);
            m.switchMotionAt(SimTime(t0), Pose(from, EulerAngles(Angle(0.0f), Angle(0.0f), Angle(h))), velocity);
        }
        if (motion && stickKind && rc == 0) {
            rc = flyHelicopter(m, entity, inputs, *handler, t0, seconds, step);
        } else if (motion && kind->configure && rc == 0) {
            std::printf("t,x,y,z,pitch_deg,roll_deg,heading_deg,speed\n");
            const long lines = long(std::floor(seconds / step + 1e-9));
            long elapsedMs = 0;
            for (long k = 0; k <= lines; ++k) {
                const long dueMs = std::lround(k * step * 1000.0);
                // At k = 0 nothing is due, so the first line shows the starting pose. Here a frame
                // is as long as the step, unlike the stick kinds, so --step also sets how finely
                // the simulation runs.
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
        // The globals are cleared while the entity still exists, so they do not point at a
        // destroyed object when the block ends.
        if (stickKind) {
            playerEntity = nullptr;
            playerEntityId = EntityId();
        }
    }
    plat::time::useVirtualClock(false);
    return rc;
}
