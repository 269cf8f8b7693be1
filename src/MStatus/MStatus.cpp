#include "MStatus/MStatus.h"

namespace {
bool known(int status) { return status >= MStatus::UNCONTROLLED && status <= MStatus::MASTER_CONTROLED; }
}  // namespace

MStatus::MStatus(CEntity* owner, int kind) : _owner(owner), _kind(kind) {}
MStatus::~MStatus() = default;

void MStatus::switchControlStatus(int newStatus) {
    if (newStatus == _controlStatus) return;
    if (!known(_controlStatus) || !known(newStatus)) return;
    _controlStatus = newStatus;
}
