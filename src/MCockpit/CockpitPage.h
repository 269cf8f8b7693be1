#pragma once
// A display page of the cockpit: while it is the current page it computes the symbols of its
// weapon delivery mode every cockpit update and writes them to the cockpit display data. Every
// page update begins with the common display update (designator, friendly flag, page kind,
// marker point) and ends with the status 4.
#include <cstdint>

#include "MCockpit/CockpitComponent.h"
#include "kernel/EulerAngles.h"
#include "kernel/Pose.h"
#include "kernel/Vec3.h"

class CEntity;

class CockpitPage : public CockpitComponent {
public:
    bool update() override;
    virtual int pageKind() const = 0;
    virtual void enterPage() {}
    virtual void leavePage() {}

    // The designator point of the last common update (one for the program).
    static int32_t designatorX();
    static int32_t designatorY();

    // Shared helpers of the pages.
    static double now();
    // A body-axis vector (x right, y forward, z up) turned into world axes by the attitude.
    static Vec3 bodyToWorld(const EulerAngles& attitude, const Vec3& body);
    // A world point on the main view's screen; false when it cannot be projected (nothing is
    // written then) or no renderer is up.
    static bool project(const Vec3& at, int32_t& x, int32_t& y);

protected:
    CEntity* aircraft() const;
    bool commonUpdate();
};
