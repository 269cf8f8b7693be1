/*
 * Carries one game event through the schedule: the node keeps the id and its own copy of the
 * payload words, and running it hands them to handleGameEvent.
 */
#include "SimUnit/SimGameEventNode.h"

#include "SimUnit/SimGameEventHandler.h"

SimGameEventNode::SimGameEventNode(int id, intptr_t word0, intptr_t word1) : _id(id) {
    _payload.word0 = word0;
    _payload.word1 = word1;
}

int SimGameEventNode::execute() {
    if (!theSimGameEventHandler) return 0;
    return theSimGameEventHandler->handleGameEvent(_id, &_payload);
}

SimEvent* SimGameEventNode::clone() const { return new SimGameEventNode(_id, _payload.word0, _payload.word1); }

std::string SimGameEventNode::describe() const { return "File: SimUnit\\SimHandleGEV Class: SimGameEventNode"; }
