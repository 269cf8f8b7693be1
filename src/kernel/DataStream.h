#pragma once
// A 512-byte record of typed values, read back in the order written. Each value is a one-
// byte tag (1 byte, 6 int32, 10 float, 11 double, 13 string with a 16-bit length) and the
// value, little-endian. The labelled form adds a label string before each value for people
// to read; readers understand only the plain form. Angles travel in degrees.
//
// Both sides are bounded: a write that does not fit is refused whole, and a read past the
// written data, a tag that is not the expected one or a non-finite float fails. A failed
// side stays failed; the reader answers 0 (or zero vectors and angles) from then on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/Angle.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class DataStream {
public:
    static constexpr size_t kCapacity = 512;
    enum Tag : uint8_t { kTagByte = 1, kTagInt = 6, kTagFloat = 10, kTagDouble = 11, kTagString = 13 };

    // A non-zero mode selects the labelled form.
    explicit DataStream(int labelledMode = 0) : labelled_(labelledMode != 0) {}

    bool isLabelled() const { return labelled_; }
    size_t readPosition() const { return readPos_; }
    size_t writePosition() const { return writePos_; }
    const uint8_t* data() const { return buf_; }
    bool ok() const { return !readFailed_ && !writeFailed_; }
    bool readFailed() const { return readFailed_; }
    bool writeFailed() const { return writeFailed_; }

    // Bare values (no tag).
    DataStream& writeByte(uint8_t b) { return writeBytes(&b, 1); }
    DataStream& writeBytes(const void* bytes, size_t n);
    // 16-bit length and the characters (at most 65535), no tag.
    DataStream& writeString(const std::string& s);

    // Tagged values.
    DataStream& writeInt(int32_t v);
    DataStream& writeFloat(float v);
    DataStream& writeDouble(double v);
    DataStream& writeChar(uint8_t v);
    DataStream& writeText(const std::string& s);
    // The names the motion state writers use for the byte, label and mode operations.
    DataStream& writeBool(uint8_t v) { return writeChar(v); }
    DataStream& writeLabel(const std::string& s) { return writeText(s); }
    bool isText() const { return isLabelled(); }

    // Composite values, plain or labelled by the stream's form.
    DataStream& writeVec3(const Vec3& v);
    DataStream& writeOrientation(const EulerAngles& a);
    DataStream& writePose(const Pose& p);
    DataStream& writeAngle(Angle a);

    // n raw bytes (1..4), little-endian, as an integer.
    int32_t readBytes(size_t n);
    int32_t readInt();
    // A tagged byte (writeChar).
    uint8_t readChar();
    float readFloat();
    double readDouble();
    Vec3 readVec3();
    EulerAngles readOrientation();
    Pose readPose();
    Angle readAngle();

private:
    bool room(size_t n);
    bool take(uint8_t tag, size_t n);  // checks and skips the tag, then checks n bytes are there
    void put(const void* p, size_t n);
    float degreesToAngle(float degrees);
    void writeLabelledFloat(const char* label, float v);

    uint8_t buf_[kCapacity] = {};
    size_t readPos_ = 0;
    size_t writePos_ = 0;
    bool labelled_;
    bool readFailed_ = false;
    bool writeFailed_ = false;
};
