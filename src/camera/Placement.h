#pragma once
// The eye of a view slot as its view controller leaves it: world position (z up, y north, x east)
// and angles in degrees. Heading 0 looks along +y and grows toward +x; pitch is positive upward.
// The cockpit controllers also write the head angles, the g-effect level and the view zoom.
struct Placement {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float pitch = 0.0f, heading = 0.0f, roll = 0.0f;
    float headPitch = 0.0f, headYaw = 0.0f;
    float gEffect = 0.0f;
    float reserved = 0.0f;
    float zoom = 1.0f;
};
