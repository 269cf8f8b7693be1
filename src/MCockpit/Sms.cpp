#include "MCockpit/Sms.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/Pose.h"

namespace {
int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void Sms::computeStoresLoad() {
    _storesWeight = _storesDrag = _tankWeight = 0.0f;
    for (const Station& s : _stations) {
        const float weight = s.weight * float(s.quantity);
        if (s.typeCode == kExternalTank)
            _tankWeight += weight;
        else
            _storesWeight += weight;
        _storesDrag += s.drag * float(s.quantity);
    }
    ++_computations;
}

void Sms::fireSelectedWeapon(CEntity* target) {
    ++_fireRequests;
    _lastFireTarget = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
}

bool Sms::selectStation(int, int rippleSize, int rippleSpace) {
    _rippleSize = clampInt(rippleSize, 1, 14);
    _rippleSpace = clampInt(rippleSpace, 10, 200);
    return false;
}

bool Sms::selectWeaponCategory(int, int rippleSize, int rippleSpace) {
    _rippleSize = clampInt(rippleSize, 1, 14);
    _rippleSpace = clampInt(rippleSpace, 10, 200);
    return false;
}

void Sms::releaseStores(int32_t code, CEntity*, int count) {
    if (code == kChaff) _chaffReleases += count;
    else if (code == kFlare) _flareReleases += count;
}

void Sms::dropFuelTanks() {
    if (_tanksDropped) return;
    for (Station& s : _stations)
        if (s.typeCode == kExternalTank) s.quantity = 0;
    _tanksDropped = true;
    computeStoresLoad();
}

LaunchZone Sms::launchZone(const Pose&, const Vec3&, CEntity*) const { return LaunchZone{}; }

bool StoresStation::isEmpty() const {
    if (!_sms || _sms->tanksDropped()) return true;
    for (const Sms::Station& s : _sms->stations())
        if (s.typeCode == Sms::kExternalTank && s.quantity > 0) return false;
    return true;
}
