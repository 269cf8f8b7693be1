/*
 * Packs and unpacks the manager's three message kinds as bit fields. Each write puts the common
 * header first and then its fields, and the matching read takes them back in the same order and
 * widths, so the two must be changed together. A read gives false when the header is refused or
 * the buffer has gone bad.
 */
#include "multiplayer/GameManagerMessages.h"

#include "kernel/BitPackBuffer.h"

// The three ints keep only their low 16 bits, so -1 is stored as 65535 and the getter gives back
// 65535.
PredefinedChatMessage::PredefinedChatMessage(int index, uint32_t value1, int value2, int value3, int destination)
    : NetMessage(kTypeId, destination), _index(uint32_t(index) & 0xFFFFu), _value1(value1),
      _value2(uint32_t(value2) & 0xFFFFu), _value3(uint32_t(value3) & 0xFFFFu) {}

void PredefinedChatMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_index).writeInt32(_value1).writeInt16(_value2).writeInt16(_value3);
}

bool PredefinedChatMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_index).readInt32(_value1).readInt16(_value2).readInt16(_value3);
    return !buffer.isBad();
}

void DataCheckMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt32(_value);
}

bool DataCheckMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt32(_value);
    return !buffer.isBad();
}

GameTextMessage::GameTextMessage(int kind, int destination, std::string_view text, int index)
    : NetMessage(kTypeId, destination), _kind(uint32_t(kind) & 0xFFFFu), _index(uint32_t(index) & 0xFFFFu) {
    _text.set(text, kMaxChars);
}

void GameTextMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_kind);
    _text.write(buffer);
    buffer.writeInt16(_index);
}

bool GameTextMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_kind);
    // The text has its own length on the wire, so the index after it can be found only once the
    // text was read whole.
    if (!_text.read(buffer, kMaxChars)) return false;
    buffer.readInt16(_index);
    return !buffer.isBad();
}
