/*
 * Puts the eye directly at an object of the mode's record, with no offset, steering or smoothing.
 * The controller's type selects which record the state pointer is cast to and which position in it
 * is used; the angles then go through the conversion to degrees shared by the cases.
 */
#include "camera/ViewControllers.h"

#include <cmath>

#include "camera/CameraModes.h"
#include "kernel/Pose.h"

float cameraDegrees(float radians) {
    float d = std::fmod(radians * 57.29578f, 360.0f);
    // Folds 270 to -90 and -270 to 90.
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

void placeAt(Placement& p, const Pose& pose) {
    p.x = pose.position.x, p.y = pose.position.y, p.z = pose.position.z;
    p.pitch = cameraDegrees(pose.angles.pitch.value());
    p.heading = cameraDegrees(pose.angles.yaw.value());
    p.roll = cameraDegrees(pose.angles.roll.value());
}

namespace {
void placeAtPosition(Placement& p, const Vec3& position, const EulerAngles& angles) { placeAt(p, Pose(position, angles)); }
}  // namespace

void FixedViewController::update(int, const CameraTargetState* s, Placement& p, double) {
    // Cleared before the null check, so a restart does not stay pending when no record arrives.
    _restart = 0;
    if (!s) return;
    // The casts are unchecked: _type must match the mode that filled the record, or the wrong
    // fields are read. A new type needs its case here.
    switch (_type) {
    case 1: placeAtPosition(p, static_cast<const PairState*>(s)->positionA, EulerAngles()); break;
    case 3: case 4: case 12: case 14: case 19: case 20:
        placeAt(p, static_cast<const ObjectTrackingState*>(s)->location);
        break;
    case 5: placeAt(p, static_cast<const DualState*>(s)->locationA); break;
    // Of a group only the first location counts.
    case 8: placeAt(p, static_cast<const GroupState*>(s)->locations[0]); break;
    case 9: {
        const auto* m = static_cast<const MountPointState*>(s);
        placeAt(p, m->location);
        break;
    }
    case 13: {
        const auto* t = static_cast<const TargetViewState*>(s);
        // Without a viewer the placement keeps its previous values, as it does for a type with no
        // case, and _eye copies them.
        if (t->viewer) placeAt(p, t->viewer->location);
        break;
    }
    case 16: {
        const auto* m = static_cast<const MissileChaseState*>(s);
        placeAtPosition(p, m->positionA, m->attitudeA);
        break;
    }
    case 17: placeAt(p, static_cast<const LaunchState*>(s)->followedLocation); break;
    case 18: {
        const auto* e = static_cast<const EjectState*>(s);
        placeAtPosition(p, e->positionA, e->attitudeA);
        break;
    }
    case 2: {
        const auto* m = static_cast<const PadlockState*>(s);
        placeAt(p, m->locationA);
        break;
    }
    case 6: placeAt(p, static_cast<const CockpitState*>(s)->location); break;
    case 7: {
        const auto* m = static_cast<const RefuelState*>(s);
        placeAtPosition(p, m->positionA, m->attitudeA);
        break;
    }
    case 11: case 21: placeAt(p, static_cast<const EyePointState*>(s)->location); break;
    default: break;
    }
    _eye[0] = p.x, _eye[1] = p.y, _eye[2] = p.z;
}
