#include "MBrain/MBrain.h"

#include "MMotion/Path.h"

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/SimGameEventHandler.h"
#include "kernel/EntityDescriptor.h"

MBrain::MBrain(CEntity* owner) : _owner(owner) {}

MBrain::~MBrain() { stopBrain(); }

void MBrain::initBrain(bool) { _running = true; }

void MBrain::stopBrain() {
    if (_updateEventId && theSimGameEventHandler) theSimGameEventHandler->cancelEvent(_updateEventId);
    _updateEventId = 0;
    _running = false;
}

void MBrain::setLastAttacker(CEntity* shooter) {
    if (!shooter || !shooter->descriptor()) return;
    const EntityId& id = shooter->descriptor()->id;
    if (id != _lastAttacker) _lastAttacker = id;
}

void MBrain::setTarget(CEntity* target) {
    _target = target && target->descriptor() ? target->descriptor()->id : nullEntityId;
}

CEntity* MBrain::target() const { return _target == nullEntityId ? nullptr : EntityRegistry::findById(_target); }

void MBrain::fireWhenDue() {
    const double now = theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0;
    if (!isFireDue(now)) return;
    CEntity* t = target();
    if (t && _owner && _owner->cockpit()) _owner->cockpit()->getSms()->fireSelectedWeapon(t);
}

void MBrain::issueWingmanCommand(int32_t command, int32_t addressee) {
    _wingmanCommand = command;
    _wingmanAddressee = addressee;
}

void MBrain::setPath(Path* path) {
    _path = path;
    _pathName = path ? path->name() : std::string();
}

void MBrain::setRules(BrainRuleList* rules, bool switching) {
    if (!switching) {
        _rules = _mainRules = rules;
    } else if (rules) {
        _rules = rules;
        _switchFlags = 1;
    } else {
        _rules = _mainRules;
    }
}
