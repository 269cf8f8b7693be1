// A unit as the session thread hands it over (byte 0 picks the transport index), then the
// main thread's drain with its probe and clock handling.
#include <cstddef>
#include <cstdint>

#include "CommTnet/PlayerChannelSet.h"

namespace {
struct Sink : ChannelListener {
    int seen = 0;
    void receive(const uint8_t*, int length, int sender) override { seen += length + sender; }
};
bool swallow(void*, const uint8_t*, int, int) { return true; }
int64_t clockGet() { return 123456; }
void clockSet(uint32_t, int) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static PlayerChannelSet* set = [] {
        auto* s = new PlayerChannelSet;
        static Sink sink;
        s->setListener(&sink);
        s->setUnitSink(swallow, nullptr);
        s->setClockCallbacks(clockSet, clockGet);
        s->setInSession(true);
        s->setLocalPlayer(2);
        for (int p = 1; p <= 16; ++p)
            if (p != 2) s->addPlayer(p);
        return s;
    }();
    set->setHost((data[0] & 0x80) != 0);
    set->receiveUnit(data[0] % 16, data + 1, int(size - 1));
    set->drain();
    set->perFrame();
    return 0;
}
