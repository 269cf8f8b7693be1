#include "MCockpit/Sms.h"

#include "CEntity/CEntity.h"
#include "kernel/EntityDescriptor.h"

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
