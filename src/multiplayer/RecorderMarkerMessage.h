#pragma once
// A marker of the mission recording (53): 0 the start of the recorded mission, 1 the end.
#include <cstdint>

#include "SimUnit/NetMessage.h"

class RecorderMarkerMessage : public NetMessage {
public:
    static constexpr int kKind = 53;
    explicit RecorderMarkerMessage(int markerKind = 0) : NetMessage(kKind, 0), _markerKind(uint32_t(markerKind) & 0xFFFFu) {}
    // Markers come from the recorder itself, never from a peer: only a playback acts on one.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 32; }
    int markerKind() const { return int(_markerKind); }

private:
    uint32_t _reserved = 0;
    uint32_t _markerKind;
};
