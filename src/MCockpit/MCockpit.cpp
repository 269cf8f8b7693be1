#include "MCockpit/MCockpit.h"

MCockpit::MCockpit(CEntity* owner) : _owner(owner) {}
MCockpit::~MCockpit() = default;

void MCockpit::handleCommand(int, const GameEventPayload*, int) {}
