/*
 * Converts an aircraft table file between its stored bytes and an AtkFile. Both directions run the
 * same template walk, visitFields, which hands each field in stored order to a visitor: Writer
 * appends it to a string, Reader fills it from memory. Decoding checks the engine count and the
 * exact length before it walks, because the engine points in the middle are the one part whose
 * size varies. The result reaches the caller only after the whole walk has succeeded.
 */
#include "flightmodel/AtkFile.h"

#include <cmath>

#include "platform/crt.h"
#include "platform/le.h"

// Entry i is the table index stored at place i, so the second stored table fills tables[6] and the
// one after index 16 fills tables[37]. Indices 0 to 37 each appear once; 38 to 41 are walked
// earlier. All tables have the same length, so a swapped entry passes the size checks and silently
// loads the wrong curves.
const int kAtkTrailingTableOrder[38] = {0,  6,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12,
                                        13, 14, 15, 16, 37, 17, 18, 19, 20, 21, 22, 23, 24,
                                        25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

namespace {

// Walks every field in file order; the engine points are handled by the caller's
// engines() hook because their count is itself a field.
template <class V>
void visitFields(AtkFile& f, V& v) {
    v.f32(f.wingSpan);
    v.f32(f.meanChord);
    v.f32(f.wingArea);
    v.f32(f.extraValueA);
    v.f32(f.propDiameter);
    v.f32(f.loadFactorMax);
    v.f32(f.loadFactorMin);
    v.f32(f.stateConstant);
    for (float& m : f.massData) v.f32(m);
    v.f32(f.fuelWeight);
    for (float& t : f.tables[41]) v.f32(t);
    v.i32(f.engineKind);
    // The count sits at byte 124: 31 four-byte values precede it, which is the offset decodeAtk
    // peeks at. Adding or removing a field above this call means changing kCountOffset too.
    v.engines(f.enginePoints);
    v.f32(f.fuelFlowFactor);
    v.f32(f.extraValueB);
    v.f32(f.thrustAngle);
    // Flags take one byte with no padding, so later floats are not aligned to four bytes and the
    // struct cannot be copied in one block.
    v.b8(f.extraFlagA);
    v.f32(f.canardLimit);
    for (int k : {38, 39, 40})
        for (float& t : f.tables[k]) v.f32(t);
    for (float* p : {&f.propValueA, &f.enginePower, &f.engineRpm, &f.propValueB, &f.propTorqueOffset,
                     &f.propValueD, &f.propInertia, &f.propPower, &f.propLength, &f.propRpm,
                     &f.propDensity, &f.propValueF, &f.propValueG, &f.elevatorUpLimit,
                     &f.elevatorDownLimit, &f.aileronUpLimit, &f.aileronDownLimit, &f.rudderLimit,
                     &f.channel6Limit, &f.flapsMax, &f.mainGearDown, &f.doorOpenA, &f.noseGearDown,
                     &f.doorOpenB, &f.channel15Open, &f.speedBrakeMax, &f.flapLift, &f.flapDrag,
                     &f.actuatorTimeConstant})
        v.f32(*p);
    for (float& g : f.sasGains) v.f32(g);
    v.f32(f.surfaceMixValue);
    for (uint8_t* b : {&f.extraFlagB, &f.windAxisForces, &f.singleRudder, &f.mixFlaperon, &f.mixB,
                       &f.mixSplitRudder})
        v.b8(*b);
    for (auto& point : f.gearPoints)
        for (float& c : point) v.f32(c);
    v.f32(f.gearDrag);
    for (float& g : f.gearFriction) v.f32(g);
    for (float& g : f.gearSpringRate) v.f32(g);
    for (float& g : f.gearDamping) v.f32(g);
    v.f32(f.noseWheelSteering);
    v.b8(f.fixedGear);
    for (float& a : f.altitudeBreakpoints) v.f32(a);
    for (float& m : f.machBreakpoints) v.f32(m);
    v.f32(f.extraValueC);
    for (int k : kAtkTrailingTableOrder)
        for (float& t : f.tables[k]) v.f32(t);
}

struct Writer {
    std::string out;
    void f32(float& v) { plat::le::putF32(out, v); }
    void i32(int32_t& v) { plat::le::put32(out, uint32_t(v)); }
    void b8(uint8_t& v) { out.push_back(char(v)); }
    void engines(std::vector<std::array<float, 3>>& points) {
        plat::le::put32(out, uint32_t(points.size()));
        for (auto& p : points)
            for (float& c : p) f32(c);
    }
};

struct Reader {
    plat::le::Reader in;
    size_t engineCount;
    // Sticky: one infinite or NaN float anywhere clears it, and the walk carries on to the end.
    bool finite = true;
    void f32(float& v) {
        in.f32(v);
        if (!std::isfinite(v)) finite = false;
    }
    void i32(int32_t& v) { in.i32(v); }
    void b8(uint8_t& v) { in.u8(v); }
    void engines(std::vector<std::array<float, 3>>& points) {
        int32_t n = 0;
        in.i32(n);
        // Sized from the count decodeAtk has already range-checked; n is read only to move past
        // the field.
        points.assign(engineCount, {0.0f, 0.0f, 0.0f});
        for (auto& p : points)
            for (float& c : p) f32(c);
    }
};

}  // namespace

std::string encodeAtk(const AtkFile& file) {
    Writer w;
    w.out.reserve(AtkFile::fileSize(file.enginePoints.size()));
    AtkFile copy = file;  // the field walk takes references; the writer only reads them
    visitFields(copy, w);
    return w.out;
}

bool decodeAtk(const unsigned char* data, size_t size, AtkFile& out, std::string& error) {
    constexpr size_t kCountOffset = 124;
    if (data == nullptr || size < kCountOffset + 4) {
        error = plat::crt::format("file of %zu bytes is too short", size);
        return false;
    }
    // Read ahead of the walk because the expected length depends on it: 2 engines need 1956 + 24 =
    // 1980 bytes.
    const int32_t n = int32_t(plat::le::get32(data + kCountOffset));
    if (n < 0 || n > AtkFile::kMaxEngines) {
        error = plat::crt::format("engine count %d out of range", int(n));
        return false;
    }
    if (size != AtkFile::fileSize(size_t(n))) {
        error = plat::crt::format("length %zu, expected %zu for %d engines", size,
                                  AtkFile::fileSize(size_t(n)), int(n));
        return false;
    }
    AtkFile temp;
    Reader r{plat::le::Reader(data, size), size_t(n)};
    visitFields(temp, r);
    if (!r.in.ok() || r.in.remaining() != 0) {
        error = "layout mismatch";
        return false;
    }
    if (!r.finite) {
        error = "a value is not a finite number";
        return false;
    }
    // Until here everything went into temp, so a rejected file leaves the caller's table
    // unchanged.
    out = std::move(temp);
    return true;
}
