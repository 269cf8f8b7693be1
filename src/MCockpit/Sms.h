#pragma once
// The stores management of a controlled aircraft: what hangs on its eleven stations and the
// weight and drag they add.
#include <array>
#include <cstdint>

#include "CEntity/EntityId.h"
#include "kernel/Vec3.h"

class CEntity;

class Sms {
public:
    static constexpr int kStationCount = 11;
    static constexpr int32_t kExternalTank = 670;

    struct Station {
        Vec3 pylon;  // sim body axes
        float weight = 0.0f;  // lb, per item
        float drag = 0.0f;
        int32_t quantity = 0;
        int32_t typeCode = 0;
    };

    // Sums the weight and drag of the stores; external fuel tanks are counted apart.
    void computeStoresLoad();

    // Fires the selected weapon at the target. The release itself belongs to the weapons; the
    // stores management keeps the count and the last target asked for.
    void fireSelectedWeapon(CEntity* target);
    int fireRequests() const { return _fireRequests; }
    const EntityId& lastFireTarget() const { return _lastFireTarget; }

    Station& station(int i) { return _stations[static_cast<size_t>(i < 0 ? 0 : (i >= kStationCount ? kStationCount - 1 : i))]; }
    const std::array<Station, kStationCount>& stations() const { return _stations; }
    float storesWeight() const { return _storesWeight; }
    float storesDrag() const { return _storesDrag; }
    float tankWeight() const { return _tankWeight; }
    int loadComputations() const { return _computations; }

private:
    std::array<Station, kStationCount> _stations{};
    float _storesWeight = 0.0f, _storesDrag = 0.0f, _tankWeight = 0.0f;
    int _computations = 0;
    int _fireRequests = 0;
    EntityId _lastFireTarget = nullEntityId;
};
