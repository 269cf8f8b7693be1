#include "multiplayer/RecorderMarkerMessage.h"

#include "kernel/BitPackBuffer.h"

int RecorderMarkerMessage::apply() { return 0; }

void RecorderMarkerMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_reserved).writeInt16(_markerKind);
}

bool RecorderMarkerMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_reserved).readInt16(_markerKind);
    return !buffer.isBad();
}
