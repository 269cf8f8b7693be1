/*
 * Writes values into a DataStream, inspects the raw bytes and reads the values back in the order
 * they were written. In the plain form an int, a float and each vector component take 5 bytes: one
 * tag byte and 4 bytes of value. Reading and writing have separate failure states. A read that
 * meets a wrong tag, too few bytes or a non-finite number gives zero and fails, while a write that
 * does not fit is refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "kernel/DataStream.h"

namespace {
constexpr float kPi = kmath::kPi;

TEST(DataStream, PlainEncodings) {
    DataStream s;
    s.writeVec3(Vec3(1, 2, 3));
    // Three components of 1 + 4 bytes make 15. The loop below steps by 5 over the same layout, so
    // a wrong size ends the test here.
    ASSERT_EQ(s.writePosition(), 15u);
    const uint8_t* d = s.data();
    float f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d[5 * i], 0x0A);
        std::memcpy(&f, d + 5 * i + 1, 4);
        EXPECT_EQ(f, float(i + 1));
    }
    s.writeInt(7);
    const uint8_t intBytes[5] = {0x06, 0x07, 0, 0, 0};
    // The int starts right after the vector's 15 bytes. The pointer d was taken before this write,
    // so the check also needs data() to stay in place.
    EXPECT_EQ(std::memcmp(d + 15, intBytes, 5), 0);
    EXPECT_EQ(s.readVec3(), Vec3(1, 2, 3));
    EXPECT_EQ(s.readInt(), 7);
    EXPECT_TRUE(s.ok());
}

TEST(DataStream, OrientationTravelsInDegrees) {
    DataStream s;
    s.writeOrientation(EulerAngles(kPi / 2, 0.0f, -kPi / 2));
    float deg[3];
    // The + 1 skips each component's tag; memcpy is used because the float behind it need not be
    // aligned.
    for (int i = 0; i < 3; ++i) std::memcpy(&deg[i], s.data() + 5 * i + 1, 4);
    EXPECT_FLOAT_EQ(deg[0], 90.0f);
    EXPECT_FLOAT_EQ(deg[1], 0.0f);
    EXPECT_FLOAT_EQ(deg[2], -90.0f);
    EulerAngles a = s.readOrientation();
    EXPECT_NEAR(a.pitch.value(), kPi / 2, 1e-6f);
    EXPECT_NEAR(a.roll.value(), 0, 1e-6f);
    EXPECT_NEAR(a.yaw.value(), -kPi / 2, 1e-6f);

    DataStream p;
    Pose in(Vec3(4, 5, 6), EulerAngles(0.1f, -0.2f, 3.0f));
    // The reads below must follow this order, because a value read as another type fails on its
    // tag.
    p.writePose(in).writeAngle(Angle(1.0f)).writeDouble(12.25).writeFloat(-0.5f);
    Pose out = p.readPose();
    EXPECT_EQ(out.position, in.position);
    EXPECT_NEAR(out.angles.yaw.value(), 3.0f, 1e-5f);
    EXPECT_NEAR(p.readAngle().value(), 1.0f, 1e-6f);
    EXPECT_DOUBLE_EQ(p.readDouble(), 12.25);
    EXPECT_FLOAT_EQ(p.readFloat(), -0.5f);
    EXPECT_TRUE(p.ok());
}

TEST(DataStream, LabelledForm) {
    DataStream s(1);
    s.writeVec3(Vec3(1, 2, 3));
    EXPECT_EQ(s.writePosition(), 33u);
    DataStream pose(1);
    // A text of n characters costs 3 + n bytes here and a line feed 2, so the sum is 18 + 2 + 16 +
    // 33 + 2 + 13 + 36 + 2 = 122.
    pose.writePose(Pose());
    // "[SixDegFreedom]" LF "  linVec:    " vec LF "  angVec: " orientation LF
    EXPECT_EQ(pose.writePosition(), (3 + 15) + 2 + (3 + 13) + 33 + 2 + (3 + 10) + 3 * (3 + 4 + 5) + 2);
}

TEST(DataStream, BoundsAndTags) {
    DataStream s;
    s.writeInt(1);
    EXPECT_EQ(s.readInt(), 1);
    EXPECT_EQ(s.readInt(), 0);  // past the written data
    EXPECT_TRUE(s.readFailed());
    EXPECT_EQ(s.readInt(), 0);  // stays failed

    DataStream tag;
    tag.writeFloat(2.0f);
    EXPECT_EQ(tag.readInt(), 0);  // float where an int is expected
    EXPECT_TRUE(tag.readFailed());

    DataStream cut;
    const uint8_t half[3] = {0x06, 1, 2};  // tag then only 2 of 4 bytes
    cut.writeBytes(half, 3);
    EXPECT_EQ(cut.readInt(), 0);
    EXPECT_TRUE(cut.readFailed());

    DataStream full;
    for (int i = 0; i < 102; ++i) full.writeInt(i);  // 510 bytes
    EXPECT_TRUE(full.ok());
    full.writeInt(999);  // does not fit: refused whole
    EXPECT_TRUE(full.writeFailed());
    // The position stays at 102 * 5 = 510, so not even the tag of the refused int was written.
    EXPECT_EQ(full.writePosition(), 510u);

    DataStream raw;
    raw.writeByte(0x34).writeByte(0x12);
    // The byte written first is the lowest one: 0x34 + (0x12 << 8) = 0x1234.
    EXPECT_EQ(raw.readBytes(2), 0x1234);
    EXPECT_EQ(raw.readBytes(1), 0);
    EXPECT_TRUE(raw.readFailed());
    DataStream five;
    five.writeInt(1);
    // All five bytes are there, so it is the count of 5 that is refused, not a lack of data.
    EXPECT_EQ(five.readBytes(5), 0);
    EXPECT_TRUE(five.readFailed());
}

TEST(DataStream, NonFiniteFloatsAreRejected) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    for (float f : bad) {
        DataStream s;
        s.writeFloat(f);
        EXPECT_EQ(s.readFloat(), 0.0f);
        EXPECT_TRUE(s.readFailed());
        DataStream v;
        // One bad component rejects the whole vector, the good 1 and 2 included.
        v.writeVec3(Vec3(1, f, 2));
        EXPECT_EQ(v.readVec3(), Vec3());
        EXPECT_TRUE(v.readFailed());
    }
    DataStream d;
    d.writeDouble(std::nan(""));
    EXPECT_EQ(d.readDouble(), 0.0);
    EXPECT_TRUE(d.readFailed());
}

}  // namespace
