#include "SimUnit/NetMessage.h"

#include "kernel/BitPackBuffer.h"

NetMessage::NetMessage(int messageId, int destination) : _messageId(messageId), _destination(destination) {}
NetMessage::~NetMessage() = default;

void NetMessage::writeHeader(BitPackBuffer& buffer) const {
    buffer.rewind();
    buffer.writeInt5(static_cast<uint32_t>(_sender))
        .writeBool(static_cast<uint32_t>(_systemFlag))
        .writeInt6(static_cast<uint32_t>(_messageId));
}

bool NetMessage::readAnyHeader(BitPackBuffer& buffer) {
    buffer.rewind();
    uint32_t sender = 0, flag = 0, id = 0;
    buffer.readInt5(sender).readBool(flag).readInt6(id);
    if (buffer.isBad()) return false;
    _sender = static_cast<int>(sender);
    _systemFlag = static_cast<int>(flag);
    _messageId = static_cast<int>(id);
    return true;
}

bool NetMessage::readHeader(BitPackBuffer& buffer) {
    const int own = _messageId;
    if (!readAnyHeader(buffer)) return false;
    if (_messageId == own) return true;
    _messageId = own;
    return false;
}

void NetMessage::write(BitPackBuffer& buffer) const { writeHeader(buffer); }

bool NetMessage::read(BitPackBuffer& buffer) { return readAnyHeader(buffer); }

int NetMessage::peekMessageId(BitPackBuffer& buffer) {
    NetMessage header;
    return header.readAnyHeader(buffer) ? header.messageId() : -1;
}
