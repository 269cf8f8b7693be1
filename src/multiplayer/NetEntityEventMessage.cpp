#include "multiplayer/NetEntityEventMessage.h"

NetEntityEventMessage::NetEntityEventMessage(int kind, uint32_t value, uint32_t entity)
    : NetMessage(kind, 1), _value(value), _entity(entity) {}

NetEntityEventMessage::NetEntityEventMessage(int kind, uint32_t value, uint32_t entity, int destination)
    : NetMessage(kind, destination), _value(value), _entity(entity) {}
