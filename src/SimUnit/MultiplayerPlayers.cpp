/*
 * Finds the current players object through a registered function, and computes the start poses on
 * a ring around a centre.
 */
#include "SimUnit/MultiplayerPlayers.h"

#include <atomic>
#include <cmath>

namespace {
std::atomic<MultiplayerPlayers* (*)()> currentPlayers{nullptr};

constexpr double kPi = 3.14159265358979323846;
// The radius of the start ring, in metres.
constexpr float kStartRing = 18000.0f;
}  // namespace

void registerMultiplayerPlayers(MultiplayerPlayers* (*current)()) { currentPlayers.store(current, std::memory_order_release); }

MultiplayerPlayers* multiplayerPlayers() {
    MultiplayerPlayers* (*current)() = currentPlayers.load(std::memory_order_acquire);
    return current ? current() : nullptr;
}

Pose MultiplayerPlayers::computeStartPose(const Pose& centre, int n) {
    static constexpr double kQuarter[4] = {0.0, 180.0, 90.0, 270.0};
    // Numbers below 1 share the first place.
    const int i = n < 1 ? 0 : n - 1;
    // The integer division counts full groups of four: n = 6 gives i = 5, so 1 * 22.5 + 180 =
    // 202.5 degrees. Sixteen places are distinct; n = 17 gives 90 again, the place of n = 3.
    const double degrees = (i / 4) * 22.5 + kQuarter[i % 4];
    const double b = degrees * kPi / 180.0;
    Pose p = centre;
    p.position.x = centre.position.x + kStartRing * float(std::sin(b));
    p.position.y = centre.position.y + kStartRing * float(std::cos(b));
    // The angle b runs from +y toward +x, so adding half a turn points the heading back at the
    // centre.
    p.angles = EulerAngles(Angle(0.0f), Angle(0.0f), Angle(float(b + kPi)));
    return p;
}

const char* MultiplayerPlayers::crashText() { return " crashed"; }
const char* MultiplayerPlayers::killText() { return " was shot down by "; }
const char* MultiplayerPlayers::killedByText() { return "You were shot down by "; }
const char* MultiplayerPlayers::revivalText() { return " is back in the fight"; }
