// Fuzz target: bytes as the fields of each of the five cockpit messages, behind a header of
// that type and the packed id of a remote copy, applied from the player who controls it. No
// crash, and nothing out of range reaches the cockpit: pages stay 0..9, lights and flags 0 or 1,
// switches 0..2.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "CockpitTestSupport.h"
#include "MCockpit/CockpitMessages.h"
#include "kernel/BitPackBuffer.h"
#include "multiplayer/NetMessageRouter.h"

namespace {
constexpr int kController = 3;

struct Fixture {
    Fixture() {
        copy = session.add(110, false);
        copy->netControl()->giveRemoteControl(kController);
        CockpitSession::command(copy, 126, 0, 0, 1);
    }
    CockpitSession session;
    CockpitAircraft* copy;
};

void check(MCockpit& c) {
    for (int d = 0; d < 3; ++d)
        if (c.displayPage(d) < 0 || c.displayPage(d) > 9) std::abort();
    for (int i = 0; i < WarningLights::kCount; ++i)
        if (c.warningLights().isOn(i) > 1) std::abort();
    for (int i = 0; i < MalfunctionFlags::kCount; ++i)
        if (c.malfunctions().isSet(i) > 1) std::abort();
    for (int i = 0; i < SwitchStates::kCount; ++i)
        if (c.switchStates().state(i) < 0 || c.switchStates().state(i) > 2) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture* f = new Fixture;
    for (uint32_t type : {10u, 11u, 12u, 20u, 21u}) {
        BitPackBuffer b;
        b.writeInt5(0).writeBool(0).writeInt6(type).writeInt32(f->copy->descriptor()->id.packed());
        for (size_t i = 0; i < size && b.position() + 8 <= BitPackBuffer::kBits; ++i) b.writeInt(data[i], 8);
        receiveCockpitMessage(b, kController);
        // The relayed copy sends nothing; anything queued is dropped.
        theNetMessageRouter->takeOutgoing();
        check(f->copy->cp());
    }
    // Frames let scheduled indicator and gear events run.
    f->session.frame(50);
    check(f->copy->cp());
    return 0;
}
