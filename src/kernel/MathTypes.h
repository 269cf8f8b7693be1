#pragma once
// The kernel's value types in one include.
#include "kernel/Angle.h"
#include "kernel/AngleDegrees.h"
#include "kernel/AxisRotation.h"
#include "kernel/EulerAngles.h"
#include "kernel/Matrix3d.h"
#include "kernel/Matrix4.h"
#include "kernel/Pose.h"
#include "kernel/Scalar.h"
#include "kernel/SimTime.h"
#include "kernel/Vec3.h"
