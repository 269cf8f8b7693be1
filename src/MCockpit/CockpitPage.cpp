/*
 * Computes what the cockpit pages have in common and supplies their geometry helpers. commonUpdate
 * projects the radar target position to a screen point, keeps it as the designator and passes it
 * on to cockpitSharedData with the page kind and friendly flag. The designator is state of the
 * program, not of a page, so designatorX and designatorY return what the page updated last left
 * there.
 */
#include "MCockpit/CockpitPage.h"

#include <cmath>

#include "CEntity/CEntity.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "SimUnit/RenderViews.h"
#include "SimUnit/SimGlobals.h"
#include "kernel/GameplayOptions.h"

namespace {
int32_t s_designator[2] = {0, 0};
}  // namespace

int32_t CockpitPage::designatorX() { return s_designator[0]; }
int32_t CockpitPage::designatorY() { return s_designator[1]; }

double CockpitPage::now() { return cockpitNow(); }

CEntity* CockpitPage::aircraft() const { return _owner ? _owner->entity() : nullptr; }

// Builds the three body axes from the attitude and sums them weighted by v. Yaw turns clockwise
// from +y: at yaw 90 degrees, level, forward becomes (1, 0, 0) and right (0, -1, 0).
Vec3 CockpitPage::bodyToWorld(const EulerAngles& a, const Vec3& v) {
    const float sp = std::sin(a.pitch.value()), cp = std::cos(a.pitch.value());
    const float sr = std::sin(a.roll.value()), cr = std::cos(a.roll.value());
    const float sh = std::sin(a.yaw.value()), ch = std::cos(a.yaw.value());
    const Vec3 forward(sh * cp, ch * cp, sp);
    const Vec3 level(ch, -sh, 0.0f);
    const Vec3 up0(-sh * sp, -ch * sp, cp);
    // A positive roll lowers the right wing.
    const Vec3 right = level * cr - up0 * sr;
    const Vec3 up = up0 * cr + level * sr;
    return right * v.x + forward * v.y + up * v.z;
}

bool CockpitPage::project(const Vec3& at, int32_t& x, int32_t& y) {
    if (!theCLTgenAPI) return false;
    const int scene = SimGlobals::instance().renderViews().viewport(0).scene;
    if (scene < 0) return false;
    int sx = 0, sy = 0;
    float depth = 0.0f;
    if (!theCLTgenAPI->worldToScreen(scene, at.x, at.y, at.z, sx, sy, depth)) return false;
    x = sx, y = sy;
    return true;
}

bool CockpitPage::commonUpdate() {
    MCockpit* c = _owner;
    const Vec3 p = c ? c->radarTargetPosition() : Vec3();
    // If the projection fails, the designator keeps its previous screen point, and that old point
    // is still exported below.
    project(p, s_designator[0], s_designator[1]);
    const RadarContact* contact = c ? c->radar().getCurrentContact() : nullptr;
    const int32_t friendly = contact && contact->hostile == 0 ? 1 : 0;
    if (cockpitSharedData) {
        cockpitSharedData->setPageKind(pageKind());
        cockpitSharedData->setDesignator(s_designator[0], s_designator[1], friendly);
        if (cockpitSharedData->displayOption() == 1) {
            Vec3 m = p;
            // Page kinds 0 and 9 mark the current waypoint; other kinds mark the radar target
            // position.
            if ((pageKind() == 0 || pageKind() == 9) && c) {
                const FormationWaypoint& w = c->navigation().currentWaypoint();
                m = Vec3(w.x, w.y, w.z);
            }
            const float point[3] = {m.x, m.y, m.z};
            cockpitSharedData->setMarkerPoint(point);
        }
    }
    _status = Updated;
    return true;
}

bool CockpitPage::update() { return commonUpdate(); }
