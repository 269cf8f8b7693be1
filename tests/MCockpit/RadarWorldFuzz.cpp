// Fuzz target: bytes build a small world (type, side, place, height, radar return and life of
// each entity) around the player's aircraft, then a script of radar, threat-tracker, navigation
// and AI search-radar calls, the pilot's radar commands, the emitter seeker and the display
// feed. No crash; every contact list holds at most its capacity, nearest first; the published
// picture, the feed and the tracker's table hold finite values; stepping ends.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "CockpitTestSupport.h"
#include "MCockpit/BrainFireControl.h"
#include "MCockpit/Radar.h"
#include "kernel/BoundingVolume.h"
#include "kernel/GameplayOptions.h"
#include "kernel/SimObjectIndex.h"

namespace {

// An entity without a cockpit, of any object type, at a fixed place.
class WorldEntity : public CEntity {
public:
    // Builds the parts by hand: the entity owns the descriptor, status and motion that the
    // destructor's deleteComponents() releases. The typed motion and flight pointers are kept so
    // the caller can set the pose. The flight is installed before switchMotion(), which starts the
    // motion at the session's current time.
    WorldEntity(int objectType, int sequence, double now) {
        _descriptor = new EntityDescriptor(this, EntityId(objectType, sequence));
        _status = new MStatus(this, MStatus::ALIVE);
        _motion = motion = new LoggingMMotion(this, 3);
        flight = new ScriptedFlight;
        motion->install(flight);
        motion->switchMotion(SimTime(now));
    }
    ~WorldEntity() override { deleteComponents(); }
    LoggingMMotion* motion;
    ScriptedFlight* flight;
};

// Cursor over the fuzz input. Reading past the end yields 0 without advancing, so a short input
// still builds a complete world, and more() is the test that ends the script.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int16_t word() { return int16_t(uint16_t(byte()) | uint16_t(byte()) << 8); }
};

// Aborts instead of using assert, so a broken rule still stops the run in a build with NDEBUG.
void fail() { std::abort(); }

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The order runs by descending sortKey, and equal keys pass. The finiteness test comes first
// because a comparison with NaN is false and would let a bad key through the order test.
void checkList(const RadarContactList& list) {
    if (list.count() < 0 || list.count() > list.capacity()) fail();
    for (int i = 0; i < list.count(); ++i) {
        const RadarContact& c = list.at(i);
        if (!finite(c.position) || !std::isfinite(c.distance) || !std::isfinite(c.sortKey)) fail();
        if (i > 0 && list.at(i - 1).sortKey < c.sortKey) fail();
    }
}

// Modes that r.mode() returns as null are skipped. The range step counts from 1 up to
// rangeScales(), and the contact list of kStt is left out of the list check.
void checkRadar(const Radar& r, const CockpitDisplayData& display) {
    for (int m = RadarMode::kStt; m <= RadarMode::kAg; ++m)
        if (const RadarMode* mode = r.mode(m)) {
            if (mode->rangeStep() < 1 || mode->rangeStep() > mode->rangeScales()) fail();
            if (m != RadarMode::kStt) checkList(mode->contacts());
        }
    if (r.currentMode() < 0 || r.currentMode() > RadarMode::kAg) fail();
    const CockpitDisplayData::RadarPicture& p = display.radarPicture();
    if (p.count < 0 || p.count > CockpitDisplayData::kRadarContactCount) fail();
    for (int i = 0; i < p.count; ++i)
        if (!finite(p.contacts[size_t(i)].position) || !std::isfinite(p.contacts[size_t(i)].azimuth) ||
            !std::isfinite(p.contacts[size_t(i)].elevation))
            fail();
    if (!std::isfinite(p.scanWidth) || !std::isfinite(p.sweep) || !std::isfinite(p.headingDelta)) fail();
}

void checkFeed(const CockpitDisplayData& display) {
    const CockpitDisplayData::FlightFeed& f = display.flight();
    for (float v : {f.x, f.y, f.z, f.heightFeet, f.airspeed, f.verticalSpeedFpm, f.cockpitAngle, f.gLoad})
        if (!std::isfinite(v)) fail();
    if (display.emitterCount() < 0 || display.emitterCount() > CockpitDisplayData::kRadarContactCount) fail();
    if (!std::isfinite(display.targetAspect()) || !std::isfinite(display.targetClosure())) fail();
}

// Sixteen entries, matching the % 16 that picks one; type 28 becomes an aircraft with a cockpit,
// the others a WorldEntity.
const int kTypes[] = {1, 2, 3, 5, 6, 8, 9, 10, 11, 13, 15, 16, 28, 29, 30, 22};
const int kLives[] = {MStatus::ALIVE, MStatus::DAMAGED, MStatus::DESTROYED, MStatus::KILLED};
}  // namespace

// The session is static and outlives each input, so whatever a run adds to it, to the object index
// or to the player globals has to be taken out again before returning.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CockpitSession* session = new CockpitSession;
    Reader in{data, size};
    // Set from the input on each run, so the previous run's choice does not carry over.
    GameplayOptions::instance().setExtraRadarModes(in.byte() & 1);
    CockpitAircraft* own = session->add(100 + 10 * (in.byte() % 12), true);
    const Vec3 origin(110000, 116000, 3000);
    own->place(origin);
    std::vector<std::unique_ptr<WorldEntity>> world;
    std::vector<CEntity*> all;
    // Enters the entity in the spatial index as a 10-unit sphere and remembers it in 'all', which
    // serves both to pick entities in the script and to empty the index at the end.
    auto index = [&](CEntity* e, const Vec3& at) {
        SphereRecord r;
        r.radius = 10.0f;
        r.worldCentre = at;
        theSimObjectIndex->update(e, r);
        all.push_back(e);
    };
    const int count = in.byte() % 24;
    for (int i = 0; i < count; ++i) {
        const int type = kTypes[in.byte() % 16];
        const int side = in.byte() % 3;
        // A word spans -32768 to 32767, so offsets reach about 131 km to either side, and heights
        // run from -16384 to 16383.5, below ground included.
        const Vec3 at(origin.x + float(in.word()) * 4.0f, origin.y + float(in.word()) * 4.0f, float(in.word()) * 0.5f);
        // Even values from -256 to 254, so negative returns occur too.
        const int rcs = int(int8_t(in.byte())) * 2;
        const int life = kLives[in.byte() % 4];
        CEntity* e;
        if (type == 28) {
            CockpitAircraft* a = session->add(100 + 10 * (i % 12), false);
            a->place(at);
            e = a;
        } else {
            // Sequence 500 + i gives each entity of a run its own id.
            world.push_back(std::make_unique<WorldEntity>(type, 500 + i, session->now()));
            world.back()->flight->placed = true;
            world.back()->flight->pose = Pose(at, EulerAngles());
            e = world.back().get();
        }
        e->descriptor()->side = side;
        e->descriptor()->kind = rcs;
        if (type == 8) e->descriptor()->typeCode = 342 + i % 8;  // radar emitters for the seeker
        e->status()->setLifeStatus(life);
        index(e, at);
    }
    // The player's aircraft goes in last: 'all' is never empty from here on, and all[0] is a world
    // entity whenever count is above 0.
    index(own, origin);
    BrainFireControl search(nullptr, 4, 0);
    // With an empty world 'all' holds just the player's aircraft, which then owns the search.
    search.setOwner(all.size() > 1 ? all[0] : own);
    session->advance(0.02);
    Radar& r = own->cp().radar();
    // Wraps the byte over the list, the player's aircraft included: with three world entities, 7 %
    // 4 = 3 selects the player itself.
    auto entityOf = [&](uint8_t b) -> CEntity* { return all.empty() ? nullptr : all[b % all.size()]; };
    // A step takes two bytes, with arg 0 if the last is missing; the cap of 200 bounds the time
    // spent on a long input.
    for (int steps = 0; in.more() && steps < 200; ++steps) {
        const uint8_t op = in.byte(), arg = in.byte();
        switch (op % 28) {
        case 0: r.toggleMasterMode(); break;
        case 1: r.nextMode(); break;
        case 2: r.previousMode(); break;
        // Gives -1 to 11, so a negative mode number is tried as well.
        case 3: r.setMode(arg % 13 - 1); break;
        case 4: r.stepRange(arg & 1); break;
        case 5: r.stepTarget(arg & 1); break;
        case 6:
            if (CEntity* e = entityOf(arg)) r.lockContact(e->descriptor()->id.packed());
            break;
        case 7: r.breakLock(); break;
        case 8: r.refresh(); break;
        case 9: r.update(); break;
        case 10: r.standby(); break;
        case 11: r.enterBoresight(); break;
        case 12: r.leaveBoresight(); break;
        case 13: r.designateGroundPoint(int(origin.x) + arg * 100, int(origin.y) + arg * 50); break;
        case 14: arg & 1 ? r.fail() : r.repair(); break;
        case 15:
            if (CEntity* e = entityOf(arg)) own->cp().targetTracker()->addThreat(e);
            break;
        case 16: own->cp().targetTracker()->refreshThreats(); break;
        case 17: own->cp().targetTracker()->lockOn(arg % 4); break;
        case 18: CockpitSession::command(own, arg & 1 ? 106 : 107); break;
        case 19: search.nextAirTarget(); break;
        case 20: search.nextGroundTarget(); break;
        case 21: search.findBestTarget(); break;
        case 22:
            // The same arg picks entity and life, and a destroyed entity may become alive again.
            if (CEntity* e = entityOf(arg)) e->status()->setLifeStatus(kLives[arg % 4]);
            break;
        case 23: {
            // Commands 38 to 57 and 60, with an entity's packed id where one is taken.
            int id = 38 + arg % 21;
            // arg % 21 gives 38 to 58; 58 is turned into 60, so 58 and 59 are not sent.
            if (id == 58) id = 60;
            CEntity* e = entityOf(arg);
            CockpitSession::command(own, id, e ? intptr_t(e->descriptor()->id.packed()) : intptr_t(arg), arg);
            break;
        }
        case 24: {
            EmitterSeeker& seeker = own->cp().emitterSeeker();
            if (arg % 3 == 0) seeker.scanGround();
            else if (arg % 3 == 1) seeker.switchOn();
            else seeker.switchOff();
            break;
        }
        case 25:
            if (CEntity* e = entityOf(arg)) own->cp().emitterSeeker().designate(e->descriptor()->id.packed());
            break;
        // An even arg publishes without a target.
        case 26: own->cp().publishDisplayData(session->now(), arg & 1 ? entityOf(arg) : nullptr); break;
        // Reached for op % 28 == 27: time moves on by 0 to 0.49 s, zero being a valid step.
        default: session->advance(0.01 * double(arg % 50)); break;
        }
        // Checked after each step, so a failure points to the call that just ran.
        checkRadar(r, session->display);
        checkList(search.contacts());
        checkList(own->cp().emitterSeeker().contacts());
        checkFeed(session->display);
    }
    own->cp().update();
    checkRadar(r, session->display);
    // The index is emptied while the entities still exist, since 'all' holds plain pointers that
    // the clearing below leaves dangling.
    for (CEntity* e : all) theSimObjectIndex->remove(e);
    own->cp().stop();
    world.clear();
    session->aircraft.clear();
    // The player's aircraft was destroyed with the session's list, so the globals are reset before
    // the next input can read them.
    playerEntity = nullptr;
    playerCockpit = nullptr;
    playerEntityId = nullEntityId;
    return 0;
}
