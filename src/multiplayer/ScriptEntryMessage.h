#pragma once
// A mission script entry run on one machine of a session, sent to every other player so
// that it runs once on each; only the host's count.
#include <cstdint>

#include "SimUnit/NetMessage.h"

class ScriptEntryMessage : public NetMessage {
public:
    static constexpr int kKind = 33;
    static constexpr int kTypeId = kKind;

    explicit ScriptEntryMessage(int32_t entry = -1);
    // Runs the entry as one that came from the network; only the host's messages run.
    int apply() override;
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 16; }
    int32_t entry() const { return _scriptEntry; }
    int32_t eventId() const { return _scriptEntry; }

private:
    int32_t _scriptEntry;
};
