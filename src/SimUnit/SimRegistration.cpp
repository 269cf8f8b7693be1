/*
 * Gives each newly made registration its own id and manages the action and filter it owns. Copying
 * clones both objects but keeps the id, so copies can be matched by id yet destroyed
 * independently.
 */
#include "SimUnit/SimRegistration.h"

namespace {
int nextRegistrationId = 1;  // main thread only
}

SimRegistration::SimRegistration(int kind) : _kind(kind), _id(nextRegistrationId++) {}

SimRegistration::SimRegistration(const SimRegistration& other)
    : group(other.group),
      name(other.name),
      _kind(other._kind),
      _action(other._action ? other._action->clone() : nullptr),
      _filter(other._filter ? other._filter->clone() : nullptr),
      _id(other._id),
      _removed(other._removed) {}

SimRegistration& SimRegistration::operator=(const SimRegistration& other) {
    if (this == &other) return *this;
    // Both clones are made before anything is deleted, so a clone that throws leaves this record
    // unchanged.
    RegistrationAction* action = other._action ? other._action->clone() : nullptr;
    RegistrationFilter* filter = other._filter ? other._filter->clone() : nullptr;
    delete _filter;
    delete _action;
    group = other.group;
    name = other.name;
    _kind = other._kind;
    _action = action;
    _filter = filter;
    _id = other._id;
    _removed = other._removed;
    return *this;
}

SimRegistration::~SimRegistration() {
    delete _filter;
    delete _action;
}

void SimRegistration::setAction(RegistrationAction* action) {
    // Setting the same pointer again must do nothing, or the delete below would leave the record
    // holding a destroyed object.
    if (action == _action) return;
    delete _action;
    _action = action;
}

void SimRegistration::setFilter(RegistrationFilter* filter) {
    if (filter == _filter) return;
    delete _filter;
    _filter = filter;
}
