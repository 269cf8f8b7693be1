/*
 * Stamps each message with the simulation time, or 0 without an event handler, and stores a null
 * name as empty.
 */
#include "debrief/MissionMessage.h"

#include "SimUnit/SimGameEventHandler.h"

MissionMessage::MissionMessage(int type, const char* name)
    : _time(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0), _type(type), _name(name ? name : "") {}

MissionMessage::~MissionMessage() = default;

CEntity* MissionMessage::getSubject() const { return nullptr; }
