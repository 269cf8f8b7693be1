#pragma once
// A collision object's use of a shared shape: the shape plus the object's current pose.
#include "CEntity/CollisionTypes.h"

class CollisionShape;

class CollisionShapeInstance {
public:
    int id = -1;
    const CollisionShape* shape = nullptr;
    Vec3 position;
    CollisionMatrix orientation;
    Vec3 attitude;  // pitch, roll, yaw

    void setPose(const CollisionPose& pose) {
        position = pose.position;
        orientation = pose.orientation;
        attitude = pose.attitude;
    }
    void rebuildOrientation() { orientation = CollisionMatrix::fromAttitude(attitude.x, attitude.y, attitude.z); }
    Vec3 toWorld(const Vec3& local) const { return position + orientation.apply(local); }
};
