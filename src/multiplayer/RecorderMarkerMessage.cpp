/*
 * Carries a recording's start or end marker as two 16-bit fields after the message header, the
 * reserved one first; write and read must keep that order. Applying it hands the kind to the
 * mission recorder, and returns 0 without effect unless a playback is running.
 */
#include "multiplayer/RecorderMarkerMessage.h"

#include "SimUnit/SimGameEventHandler.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/MissionRecorder.h"

int RecorderMarkerMessage::apply() {
    MissionRecorder* recorder = theSimGameEventHandler ? theSimGameEventHandler->missionRecorder() : nullptr;
    if (!recorder || !recorder->isPlayingBack()) return 0;
    recorder->onMarker(markerKind());
    return 1;
}

void RecorderMarkerMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_reserved).writeInt16(_markerKind);
}

bool RecorderMarkerMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_reserved).readInt16(_markerKind);
    return !buffer.isBad();
}
