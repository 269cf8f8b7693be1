/*
 * Checks angles, vectors, matrices, rotations and simulation time against tables and against a
 * second way to the same result. An Angle is wrapped on one side when it is built, so a value
 * below -pi can remain, while angleDifference corrects both sides and lands in (-pi, pi]. A pose
 * goes through Matrix4 to points and back to angles, with the sign of yaw reversed on the way
 * back. Tolerances are used where rounding is expected; exact comparisons mark results that must
 * not change at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kernel/MathTypes.h"

namespace {
constexpr float kPi = kmath::kPi;

TEST(Angle, PiIsTheNearestFloat) {
    uint32_t bits;
    float p = Angle::pi().value();
    // Compares the bits, so that a neighbouring float does not pass; memcpy reads them without
    // breaking the aliasing rules.
    std::memcpy(&bits, &p, 4);
    EXPECT_EQ(bits, 0x40490FDBu);
}

TEST(Angle, WrapTable) {
    // The wrap takes the remainder by a full turn, then subtracts a turn if the rest is above pi.
    // So 3pi/2 becomes 3pi/2 - 2pi = -pi/2, while 7 leaves 0.717 and needs no subtraction.
    struct { float in, out; } rows[] = {
        {3 * kPi / 2, -kPi / 2},
        {kPi, kPi},                   // pi itself stays
        {-3.5f, -3.5f},               // one-sided wrap: below -pi stays
        {-7.0f, -7.0f + 2 * kPi},     // about -0.717
        {2 * kPi, 0.0f},
        {7.0f, 7.0f - 2 * kPi},
        {0.0f, 0.0f},
    };
    for (auto& r : rows) EXPECT_NEAR(Angle(r.in).value(), r.out, 1e-5f) << r.in;
    EXPECT_NEAR(Angle(-7.0f).value(), -0.717f, 1e-3f);
}

// The wrap skips fmod inside a turn: it must give fmod's own bits there and at the turn's edges.
TEST(Angle, WrapIsFmodsBitForBit) {
    // fmod keeps the sign of v, so a negative value leaves a remainder above -turn that the
    // half-turn test does not touch. For finite input the result lies between -turn and half.
    auto reference = [](float v, float turn, float half) {
        float r = std::fmod(v, turn);
        if (r > half) r -= turn;
        return r;
    };
    const float turns[2][2] = {{kmath::kTwoPi, kPi}, {kmath::kFullTurnDegrees, kmath::kHalfTurnDegrees}};
    for (int d = 0; d < 2; ++d) {
        const float turn = turns[d][0], half = turns[d][1];
        // These are the places where a shortcut could differ from fmod: both zeros, the half and
        // full turn, the floats next to a full turn, and values many turns away.
        const float values[] = {0.0f, -0.0f, half, -half, turn, -turn, std::nextafter(turn, 0.0f), std::nextafter(-turn, 0.0f),
                                std::nextafter(turn, 2 * turn), 3.5f * turn, -3.5f * turn, 1e-30f, 1e30f, -1e30f};
        for (float v : values) {
            const float got = d == 0 ? kmath::wrapRadians(v) : kmath::wrapDegrees(v), want = reference(v, turn, half);
            // memcmp tells 0.0f from -0.0f, which == would treat as equal. The value -turn needs
            // this: fmod gives -0.0f for it.
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << d << " " << v << ": " << got << " vs " << want;
        }
        EXPECT_TRUE(std::isnan(d == 0 ? kmath::wrapRadians(NAN) : kmath::wrapDegrees(NAN)));
        // The remainder of an infinite value is NaN, so infinity must not slip through the
        // shortcut unchanged.
        EXPECT_TRUE(std::isnan(d == 0 ? kmath::wrapRadians(INFINITY) : kmath::wrapDegrees(-INFINITY)));
    }
}

TEST(Angle, DifferenceTable) {
    // From -3 to 3 is 6, which is above pi and becomes 6 - 2pi = -0.283. From 10 to 0, the
    // remainder of -10 is -3.717, and adding a turn gives 2.566.
    struct { float from, to, out; } rows[] = {
        {-3.0f, 3.0f, 6.0f - 2 * kPi},   // about -0.283
        {3.0f, -3.0f, 2 * kPi - 6.0f},   // about +0.283
        {0.0f, kPi, kPi},
        {1.0f, 1.5f, 0.5f},
        {0.0f, -3.5f, 2 * kPi - 3.5f},   // the lower side is corrected too
        {10.0f, 0.0f, std::fmod(-10.0f, 2 * kPi) + 2 * kPi},
    };
    for (auto& r : rows) {
        float d = angleDifference(r.from, r.to).value();
        EXPECT_NEAR(d, r.out, 1e-5f) << r.from << " -> " << r.to;
        EXPECT_GT(d, -kPi);
        EXPECT_LE(d, kPi);
    }
}

TEST(Angle, DegreesAndRadians) {
    // The same one-sided rule in degrees: 540 leaves 180 and -540 leaves -180, and both stay,
    // while 180.5 is above the half turn and becomes -179.5.
    struct { float in, out; } deg[] = {{270, -90}, {180, 180}, {-270, -270}, {180.5f, -179.5f},
                                       {-180, -180}, {720, 0}, {540, 180}, {-540, -180}, {190, -170}};
    for (auto& r : deg) EXPECT_FLOAT_EQ(AngleDegrees(r.in).value(), r.out) << r.in;

    EXPECT_NEAR(AngleDegrees(270).toRadians().value(), -kPi / 2, 1e-6f);
    EXPECT_FLOAT_EQ(AngleDegrees(180).toRadians().value(), kPi);
    EXPECT_FLOAT_EQ(Angle(kPi / 2).degrees(), 90.0f);
    EXPECT_FLOAT_EQ(AngleDegrees::fromRadians(-kPi / 2).value(), -90.0f);
    Angle a;
    a.setFromDegrees(-90.0f);
    EXPECT_FLOAT_EQ(a.value(), -kPi / 2);
    EXPECT_FLOAT_EQ(AngleDegrees::halfTurn().value(), 180.0f);
}

TEST(Vec3, ZeroVectorAndBasics) {
    Vec3 z;
    EXPECT_EQ(z.normalized(), Vec3(0, 0, 0));
    // There is no 1/0 here: the factor 1 leaves a zero vector at zero when it is scaled.
    EXPECT_EQ(z.inverseLength(), 1.0f);
    EXPECT_FLOAT_EQ(Vec3(3, 4, 0).inverseLength(), 0.2f);
    EXPECT_EQ(Vec3(1, 0, 0).cross(Vec3(0, 1, 0)), Vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(squaredDistance(Vec3(1, 2, 3), Vec3(0, 0, 0)), 14.0f);
    Vec3 r;
    // The expected z of +1 fixes the direction of the turn as well; the opposite quarter turn
    // would give -1.
    rotateAboutAxis(r, Vec3(0, 1, 0), Vec3(1, 0, 0), kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-6f);
    EXPECT_NEAR(r.y, 0, 1e-6f);
    EXPECT_NEAR(r.z, 1, 1e-6f);
}

TEST(Matrix4, FromPoseMapsBodyPoint) {
    Pose pose(Vec3(1, 2, 3), EulerAngles(0.0f, 0.0f, kPi / 2));
    // Yaw pi/2 turns the body's +y to world +x, so (0,1,0) becomes (1,0,0); adding the position
    // gives (2,2,3).
    Vec3 out = transformPoint(Vec3(0, 1, 0), Matrix4::fromPose(pose));
    EXPECT_NEAR(out.x, 2, 1e-6f);
    EXPECT_NEAR(out.y, 2, 1e-6f);
    EXPECT_NEAR(out.z, 3, 1e-6f);
    // Same matrix through translateLocal + rotateEuler with the negated yaw.
    Matrix4 m;
    m.translateLocal(pose.position);
    // Although it is called second, this rotation acts on a point before the translation does, as
    // in fromPose.
    m.rotateEuler(EulerAngles(0.0f, 0.0f, -kPi / 2));
    Matrix4 f = Matrix4::fromPose(pose);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m.m[i], f.m[i]) << i;
}

TEST(Matrix4, PoseRoundTrip) {
    // Pitch alone and roll alone come back unchanged; yaw alone comes back negated.
    struct { float p, r, y; float ep, er, ey; } rows[] = {
        {0.4f, 0, 0, 0.4f, 0, 0},
        {0, -0.7f, 0, 0, -0.7f, 0},
        {0, 0, 1.2f, 0, 0, -1.2f},
        {0, 0, 0, 0, 0, 0},
    };
    for (auto& r : rows) {
        Pose in(Vec3(5, -6, 7), EulerAngles(r.p, r.r, r.y));
        Pose out = Matrix4::fromPose(in).toPose();
        // Compared exactly, because the position must pass through the matrix without any
        // arithmetic error.
        EXPECT_EQ(out.position, in.position);
        EXPECT_NEAR(out.angles.pitch.value(), r.ep, 1e-5f);
        EXPECT_NEAR(out.angles.roll.value(), r.er, 1e-5f);
        EXPECT_NEAR(out.angles.yaw.value(), r.ey, 1e-5f);
    }
}

TEST(Matrix4, MultiplyAndTranspose) {
    Matrix4 a = Matrix4::fromPose(Pose(Vec3(1, 0, 0), EulerAngles(0.3f, 0.2f, 0.1f)));
    Matrix4 b = Matrix4::fromPose(Pose(Vec3(0, 2, 0), EulerAngles(-0.5f, 0.0f, 1.0f)));
    Matrix4 ab;
    Matrix4::multiply(ab, a, b);
    Vec3 p(0.5f, -1.0f, 2.0f);
    Vec3 direct = transformPoint(p, ab);
    // Fixes the order of the product: ab applies a first and b second.
    Vec3 stepwise = transformPoint(transformPoint(p, a), b);
    EXPECT_NEAR(direct.x, stepwise.x, 1e-5f);
    EXPECT_NEAR(direct.y, stepwise.y, 1e-5f);
    EXPECT_NEAR(direct.z, stepwise.z, 1e-5f);
    Matrix4 t = a;
    t.transpose();
    t.transpose();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t.m[i], a.m[i]);
    // Two transposes would also restore t if transpose() did nothing. This third one shows that
    // elements really move, such as 4 to 1 and 3 to 12.
    t.transpose();
    EXPECT_EQ(t.m[1], a.m[4]);
    EXPECT_EQ(t.m[12], a.m[3]);
}

TEST(Matrix4, ForwardVectorAndLookAt) {
    Vec3 f = forwardVector(EulerAngles(0.0f, 0.0f, kPi / 2));  // heading east
    EXPECT_NEAR(f.x, 1, 1e-6f);
    EXPECT_NEAR(f.y, 0, 1e-6f);
    // The first argument is the up direction and the second the direction of view. Looking along
    // +x gives yaw pi/2, which agrees with forwardVector above.
    EulerAngles a = lookAtAngles(Vec3(0, 0, 1), Vec3(1, 0, 0));
    EXPECT_NEAR(a.yaw.value(), kPi / 2, 1e-6f);
    EXPECT_NEAR(a.pitch.value(), 0, 1e-6f);
    // With the view parallel to up, their cross product is zero and gives no sideways axis.
    EulerAngles up = lookAtAngles(Vec3(0, 0, 1), Vec3(0, 0, 1));  // degenerate: no NaN
    EXPECT_FALSE(std::isnan(up.roll.value()));
}

TEST(Matrix3d, InverseUndoesRotation) {
    // Turning there and back needs no expected matrix values; the rows mix signs and angles beyond
    // a quarter turn.
    const float angles[][3] = {{0, 0, 0}, {0.3f, -1.2f, 2.5f}, {-1.5f, 3.0f, -0.1f}, {1.0f, 0.5f, -2.0f}};
    const Vec3 v(1.5f, -2.0f, 0.25f);
    for (auto& a : angles) {
        Matrix3d m = Matrix3d::fromEuler(a[0], a[1], a[2]);
        Vec3 back = m.rotateVectorInverse(m.rotateVector(v));
        EXPECT_NEAR(back.x, v.x, 1e-5f);
        EXPECT_NEAR(back.y, v.y, 1e-5f);
        EXPECT_NEAR(back.z, v.z, 1e-5f);
    }
}

TEST(AxisRotation, RightHandedAboutPivot) {
    AxisRotation up(Vec3(0, 0, 1));
    Vec3 p(2, 1, 5);
    // The angle is multiplied by the last argument: pi/4 * 2 = pi/2. Relative to the pivot, p is
    // (1,0) and turns to (0,1), which gives (1,2); z stays because the axis is vertical.
    up.rotationFromAxisAngle(kPi / 4, Vec3(1, 1, 0), p, 2.0f);  // 90 degrees about (1,1)
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, 5, 1e-5f);
}

TEST(SimTime, Helpers) {
    SimTime a(10.5), b(2.25);
    EXPECT_DOUBLE_EQ(timeDifference(a, b), 8.25);
    EXPECT_DOUBLE_EQ(timeSince(a, b), 8.25);
    // The plain difference would be -8.25, but timeSince and timeUntil stop at zero.
    EXPECT_DOUBLE_EQ(timeSince(b, a), 0.0);
    EXPECT_DOUBLE_EQ(timeUntil(b, a), 8.25);
    EXPECT_DOUBLE_EQ(timeUntil(a, b), 0.0);
    EXPECT_TRUE(a.isLater(b));
    // Later means strictly later, so a time is not later than itself.
    EXPECT_FALSE(a.isLater(a));
    EXPECT_TRUE(b.isEarlier(a));
    SimTime c = a + 1.5;
    EXPECT_DOUBLE_EQ(c.seconds(), 12.0);
    double d = c;
    EXPECT_DOUBLE_EQ(d, 12.0);
}
}  // namespace
