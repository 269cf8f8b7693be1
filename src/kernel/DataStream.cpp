/*
 * Appends values to a fixed buffer and takes them back from the front, with separate positions and
 * failure flags for the two sides. Writers reserve their bytes through room() and then copy with
 * put(); tagged readers pass through take(), which checks the tag and the size before the value is
 * touched. Composite values are built from the single ones, so the reading order must mirror the
 * writing order exactly.
 */
#include "kernel/DataStream.h"

#include <cmath>
#include <cstring>

#include "kernel/AngleDegrees.h"
#include "platform/le.h"

bool DataStream::room(size_t n) {
    // Comparing with the space left, instead of adding to the position, keeps a huge n from
    // wrapping around.
    if (writeFailed_ || n > kCapacity - writePos_) {
        writeFailed_ = true;
        return false;
    }
    return true;
}

void DataStream::put(const void* p, size_t n) {
    // Does no check of its own; room() must have accepted at least n bytes first.
    std::memcpy(buf_ + writePos_, p, n);
    writePos_ += n;
}

DataStream& DataStream::writeBytes(const void* bytes, size_t n) {
    if (room(n)) put(bytes, n);
    return *this;
}

DataStream& DataStream::writeString(const std::string& s) {
    if (s.size() > 0xFFFF) { writeFailed_ = true; return *this; }
    if (!room(2 + s.size())) return *this;
    const uint8_t len[2] = {uint8_t(s.size()), uint8_t(s.size() >> 8)};
    put(len, 2);
    put(s.data(), s.size());
    return *this;
}

DataStream& DataStream::writeInt(int32_t v) {
    if (!room(5)) return *this;
    uint8_t b[5] = {kTagInt};
    for (int i = 0; i < 4; ++i) b[1 + i] = uint8_t(uint32_t(v) >> (8 * i));
    put(b, 5);
    return *this;
}

DataStream& DataStream::writeFloat(float v) {
    if (!room(5)) return *this;
    std::string s(1, char(kTagFloat));
    plat::le::putF32(s, v);
    put(s.data(), s.size());
    return *this;
}

DataStream& DataStream::writeDouble(double v) {
    if (!room(9)) return *this;
    std::string s(1, char(kTagDouble));
    plat::le::putF64(s, v);
    put(s.data(), s.size());
    return *this;
}

DataStream& DataStream::writeChar(uint8_t v) {
    if (!room(2)) return *this;
    const uint8_t b[2] = {kTagByte, v};
    put(b, 2);
    return *this;
}

DataStream& DataStream::writeText(const std::string& s) {
    // Tag, length and characters (1 + 2 + size) are reserved at once, so the two writes below
    // cannot stop halfway and leave a lone tag. An empty stream takes 509 characters at most.
    if (s.size() > 0xFFFF || !room(3 + s.size())) { writeFailed_ = true; return *this; }
    writeByte(kTagString);
    return writeString(s);
}

void DataStream::writeLabelledFloat(const char* label, float v) {
    writeText(label);
    writeFloat(v);
}

DataStream& DataStream::writeVec3(const Vec3& v) {
    if (labelled_) {
        writeLabelledFloat(" X:", v.x);
        writeLabelledFloat(" Y:", v.y);
        writeLabelledFloat(" Z:", v.z);
    } else {
        // Each float is reserved separately, so a vector can be cut: with 14 bytes left, x and y
        // take 10 and z is refused. Check writeFailed() before using the record.
        writeFloat(v.x).writeFloat(v.y).writeFloat(v.z);
    }
    return *this;
}

DataStream& DataStream::writeOrientation(const EulerAngles& a) {
    if (labelled_) {
        writeLabelledFloat(" P: ", a.pitch.degrees());
        writeLabelledFloat(" R: ", a.roll.degrees());
        writeLabelledFloat(" Y: ", a.yaw.degrees());
    } else {
        writeFloat(a.pitch.degrees()).writeFloat(a.roll.degrees()).writeFloat(a.yaw.degrees());
    }
    return *this;
}

DataStream& DataStream::writePose(const Pose& p) {
    if (labelled_) {
        writeText("[SixDegFreedom]").writeChar('\n');
        writeText("  linVec:    ").writeVec3(p.position).writeChar('\n');
        writeText("  angVec: ").writeOrientation(p.angles).writeChar('\n');
    } else {
        // The plain form takes 30 bytes: six floats of 5 bytes each, position first.
        writeVec3(p.position).writeOrientation(p.angles);
    }
    return *this;
}

DataStream& DataStream::writeAngle(Angle a) { return writeFloat(a.degrees()); }

bool DataStream::take(uint8_t tag, size_t n) {
    // The end test must come before the subtraction, which would wrap if nothing were left. On
    // failure the position does not move.
    if (readFailed_ || readPos_ >= writePos_ || buf_[readPos_] != tag || n > writePos_ - readPos_ - 1) {
        readFailed_ = true;
        return false;
    }
    ++readPos_;
    return true;
}

int32_t DataStream::readBytes(size_t n) {
    if (readFailed_ || n < 1 || n > 4 || n > writePos_ - readPos_) {
        readFailed_ = true;
        return 0;
    }
    uint32_t v = 0;
    // Fewer than four bytes are not sign-extended: a single 0xFF gives 255.
    for (size_t i = 0; i < n; ++i) v |= uint32_t(buf_[readPos_ + i]) << (8 * i);
    readPos_ += n;
    return int32_t(v);
}

uint8_t DataStream::readChar() {
    if (!take(kTagByte, 1)) return 0;
    return buf_[readPos_++];
}

int32_t DataStream::readInt() {
    if (!take(kTagInt, 4)) return 0;
    int32_t v = int32_t(plat::le::get32(buf_ + readPos_));
    readPos_ += 4;
    return v;
}

float DataStream::readFloat() {
    if (!take(kTagFloat, 4)) return 0.0f;
    float v = plat::le::getF32(buf_ + readPos_);
    readPos_ += 4;
    // The position is already past the value here; the flag is what stops later reads.
    if (!std::isfinite(v)) { readFailed_ = true; return 0.0f; }
    return v;
}

double DataStream::readDouble() {
    if (!take(kTagDouble, 8)) return 0.0;
    double v = plat::le::getF64(buf_ + readPos_);
    readPos_ += 8;
    if (!std::isfinite(v)) { readFailed_ = true; return 0.0; }
    return v;
}

Vec3 DataStream::readVec3() {
    Vec3 v;
    v.x = readFloat();
    v.y = readFloat();
    v.z = readFloat();
    // A failure in any component discards the others, so callers never see a half-read vector.
    return readFailed_ ? Vec3() : v;
}

float DataStream::degreesToAngle(float degrees) { return AngleDegrees(degrees).toRadians().value(); }

EulerAngles DataStream::readOrientation() {
    // Separate statements fix the order pitch, roll, yaw; as arguments of one constructor call,
    // the reads could run in any order.
    float p = degreesToAngle(readFloat());
    float r = degreesToAngle(readFloat());
    float y = degreesToAngle(readFloat());
    return readFailed_ ? EulerAngles() : EulerAngles(p, r, y);
}

Pose DataStream::readPose() {
    Vec3 pos = readVec3();
    EulerAngles att = readOrientation();
    return readFailed_ ? Pose() : Pose(pos, att);
}

Angle DataStream::readAngle() {
    float a = degreesToAngle(readFloat());
    return readFailed_ ? Angle() : Angle(a);
}
