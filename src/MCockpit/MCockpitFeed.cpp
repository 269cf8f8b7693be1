// The display feed: the flight and sensor values the cockpit renderer draws, published once a frame.
#include <string>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MBrain/CockpitDisplayData.h"
#include "MCockpit/MCockpit.h"
#include "MCockpit/MCockpitEvents.h"
#include "MMotion/MMotion.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/GameplayOptions.h"
#include "multiplayer/MultiplayerGameManager.h"

namespace {
constexpr float kKnotsPerMetrePerSecond = 1.9427955f;
constexpr float kGearLimitKnots = 450.0f;
}  // namespace

std::string MCockpit::targetNameOf(const CEntity* target) {
    if (!target || !target->descriptor()) return std::string();
    if (isMultiplayerSession() && theMultiplayerGameManager) {
        const int player = theMultiplayerGameManager->getPlayerOfEntity(target->descriptor()->id.packed());
        if (player > 0) return theMultiplayerGameManager->getPlayerName(player);
    }
    std::string name = target->descriptor()->getText1();
    if (name.empty() || name == "[None]") name = target->descriptor()->getText2();
    return name;
}

void MCockpit::publishDisplayData(double time, CEntity* designated) {
    if (!cockpitSharedData || !isPlayerCockpit()) return;
    CEntity* subject = designated ? designated : _entity;
    if (!subject || !subject->motion()) return;
    // Target name, cut to the display's 20 characters.
    CEntity* named = _namedTarget.isNull() ? nullptr : EntityRegistry::findById(_namedTarget);
    const bool showName = named && (isMultiplayerSession() || GameplayOptions::instance().isOn(GameplayOptions::DisplayObjectName));
    cockpitSharedData->setTargetName(showName ? targetNameOf(named).c_str() : "");

    // Overspeed with the gear down.
    const float knots = subject->motion()->getParameter(5, SimTime(time)) * kKnotsPerMetrePerSecond;
    if (knots > kGearLimitKnots && !GameplayOptions::instance().invulnerable() && _lights.isOn(kGearDownLight) &&
        !_malfunctions.isSet(10) && _switches.state(1) == 2)
        applyDamage(10);
    cockpitSharedData->setAirspeed(knots);
    if (designated) return;
    if (!targetTracker()->isTracking()) {
        _lights.turnOff(kSurfaceLockLight);
        _lights.turnOff(kAirLockLight);
    }
    CEntity* locked = lockedTargetEntity();
    if (locked && locked->descriptor()) _namedTarget = locked->descriptor()->id;
    cockpitSharedData->setTargetGeometry(locked ? relativeGeometryTo(locked) : 0.0f, locked ? closureRate(locked) : 0.0f);
}

float MCockpit::closureRate(CEntity* target) const {
    if (!target || !target->motion() || !_entity || !_entity->motion()) return 0.0f;
    const SimTime now(cockpitNow());
    const Vec3 los = target->motion()->getPosition(now) - _entity->motion()->getPosition(now);
    const float range = los.length();
    if (range <= 0.0f) return 0.0f;
    const Vec3 relative = target->motion()->getVelocity(now) - _entity->motion()->getVelocity(now);
    return (relative.x * los.x + relative.y * los.y + relative.z * los.z) / range;
}
