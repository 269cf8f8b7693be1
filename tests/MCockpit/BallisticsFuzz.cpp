// Fuzz target: bytes give the aircraft's place, velocity and attitude and a terrain profile of
// eight heights along the way north; the bombing prediction and the gun sight's stream points
// and lead must stay finite, and one prediction tests the terrain line at most twice.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CockpitTestSupport.h"
#include "MCockpit/AirGunPage.h"
#include "MCockpit/BombingPage.h"
#include "MCockpit/GroundGunPage.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // Past the end of the input every read gives 0, so a short or empty input still runs through
    // all the checks.
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int16_t word() { return int16_t(uint16_t(byte()) | uint16_t(byte()) << 8); }
};

// Steps of a height profile every 1000 m north; counts the line tests.
class ProfileTerrain : public CLTgenAPI {
public:
    // The height depends on y alone, one row per 1000 m, and the end rows extend outwards: y =
    // 2500 reads row 2, y = -300 row 0 and y = 9000 row 7.
    float getTerrainHeight(float, float y) override {
        int i = int(std::floor(y / 1000.0f));
        i = i < 0 ? 0 : i > 7 ? 7 : i;
        return heights[i];
    }
    bool intersectTerrain(float x0, float y0, float z0, float x1, float y1, float z1, float* hx, float* hy,
                          float* hz) override {
        // Counted before the base class does the real test, so a line that misses the terrain
        // counts too.
        ++tests;
        return CLTgenAPI::intersectTerrain(x0, y0, z0, x1, y1, z1, hx, hy, hz);
    }
    float heights[8] = {};
    int tests = 0;
};

bool finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Session, aircraft and terrain are built once and reused for each input, so whatever a run
    // depends on has to be set again below.
    static CockpitSession* session = new CockpitSession;
    static CockpitAircraft* own = session->add(100, true);
    static ProfileTerrain* terrain = [] {
        auto* t = new ProfileTerrain;
        theCLTgenAPI = t;
        return t;
    }();
    Reader in{data, size};
    // Heights run from 0 to 5100 in steps of 20.
    for (float& h : terrain->heights) h = float(in.byte()) * 20.0f;
    // The unsigned cast keeps x between 1000 and 66535, while y and z may be negative; z can thus
    // start below the terrain.
    const Vec3 at(1000.0f + float(uint16_t(in.word())), float(in.word()) * 0.5f, float(in.word()));
    const Vec3 v(float(in.word()) * 0.1f, float(in.word()) * 0.1f, float(in.word()) * 0.1f);
    own->flight->placed = true;
    own->flight->pose = Pose(at, EulerAngles(Angle(float(in.word()) * 1e-4f), Angle(float(in.word()) * 1e-4f),
                                             Angle(float(in.word()) * 1e-4f)));
    own->flight->velocity = v;
    session->frame(10);
    // An odd byte means no time limit and reads nothing more; an even one takes the next byte as a
    // limit of 0 to 127.5.
    const double limit = in.byte() & 1 ? kNoFlightLimit : double(in.byte()) * 0.5;
    const float speed = float(in.word()) * 0.1f;
    // Reset directly before the call, so that line tests made by the frame or by an earlier input
    // are not charged to this prediction.
    terrain->tests = 0;
    const Vec3 p = predictReleaseImpact(own, session->now(), limit, speed);
    if (!finite(p) || terrain->tests > 2) std::abort();
    if (!finite(predictImpactPoint(own, session->now(), limit, speed))) std::abort();
    if (!std::isfinite(fallTime(v.z, at.z))) std::abort();

    Vec3 body;
    const Vec3 rates(float(in.word()) * 1e-3f, float(in.word()) * 1e-3f, float(in.word()) * 1e-3f);
    const float range = float(uint16_t(in.word())) * 0.05f;
    // The point is checked only when the call reports success; on false, body is not treated as a
    // result.
    if (AirGunPage::streamPointBody(range, float(in.word()), float(in.word()) * 0.1f, rates, float(in.word()) * 1e-4f, body) &&
        !finite(body))
        std::abort();
    AirGunPage::Lead lead;
    // The same lead goes through four steps, so a value that goes bad in one step is fed on and
    // caught.
    for (int i = 0; i < 4; ++i) {
        AirGunPage::stepLead(lead, float(in.byte() % 10), float(in.word()) * 1e-4f, float(in.word()) * 1e-4f,
                             float(in.word()) * 1e-4f, float(in.word()), float(in.word()) * 1e-4f,
                             float(uint16_t(in.word())) * 0.1f, float(in.byte()) * 0.01f);
        if (!std::isfinite(lead.h) || !std::isfinite(lead.v)) std::abort();
    }
    Vec3 impact;
    if (GroundGunPage::impactPoint(own->flight->pose, v, impact) && !finite(impact)) std::abort();
    return 0;
}
