/*
 * Writes and reads the header that opens each message, and serves as the whole body for a class
 * that adds no fields of its own.
 */
#include "multiplayer/NetMessage.h"

#include "kernel/BitPackBuffer.h"

NetMessage::NetMessage(int kind, int destination) : _kind(kind), _destination(destination) {}
NetMessage::~NetMessage() = default;

void NetMessage::writeHeader(BitPackBuffer& buffer) const {
    buffer.writeInt5(static_cast<uint32_t>(_sender)).writeBool(static_cast<uint32_t>(_flag)).writeInt6(static_cast<uint32_t>(_kind));
}

// The members are assigned only after both checks pass, so a rejected header leaves sender and
// flag as they were.
bool NetMessage::readHeader(BitPackBuffer& buffer) {
    uint32_t sender = 0, flag = 0, kind = 0;
    buffer.readInt5(sender).readBool(flag).readInt6(kind);
    if (buffer.isBad() || static_cast<int>(kind) != _kind) return false;
    _sender = static_cast<int>(sender);
    _flag = static_cast<int>(flag);
    return true;
}

void NetMessage::write(BitPackBuffer& buffer) const { writeHeader(buffer); }

bool NetMessage::read(BitPackBuffer& buffer) { return readHeader(buffer); }
