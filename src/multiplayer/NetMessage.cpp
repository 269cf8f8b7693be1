#include "multiplayer/NetMessage.h"

NetMessage::NetMessage(int kind, int destination) : _kind(kind), _destination(destination) {}
NetMessage::~NetMessage() = default;
