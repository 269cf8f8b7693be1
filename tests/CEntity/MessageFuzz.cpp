// The decoders above the bit and stream readers, fed outside bytes: the message header and
// the control message, the simulation message handler, the clock's time updates and an
// entity's initial record. The first byte picks the decoder and the sender.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "CEntity/ControlledAircraft.h"
#include "CEntity/UnarmedObject.h"
#include "MShape/MShape.h"
#include "MStatus/ControlMessage.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SlaveSimulationClock.h"
#include "app/SimSession.h"
#include "kernel/BitPackBuffer.h"
#include "kernel/DataStream.h"
#include "platform/time.h"

namespace {
SimGameEventHandler* session() {
    static const bool virtualClock = (plat::time::useVirtualClock(true), true);
    static SimSession s;  // one session for the whole run, ended at exit
    (void)virtualClock;
    return theSimGameEventHandler;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    SimGameEventHandler* handler = session();
    const int pick = data[0] & 7, sender = (data[0] >> 3) & 31;
    const uint8_t* body = data + 1;
    const int n = int(size - 1 > 512 ? 512 : size - 1);
    switch (pick) {
    case 0:
    case 1: {
        BitPackBuffer b;
        b.loadBytes(body, n);
        ControlMessage m(0, 0, 0, 0, 0);
        if (m.read(b)) {
            m.setSender(sender);
            m.apply();
        }
        break;
    }
    case 2: {
        BitPackBuffer b;
        b.loadBytes(body, n);
        if (handler) handler->handleSimMessage(b, sender);
        break;
    }
    case 3: {
        DataStream s(data[0] & 0x80);
        s.writeBytes(body, size_t(n));
        SlaveSimulationClock clock(nullptr);
        clock.start();
        clock.receiveTimeUpdate(s, 1);
        if (!std::isfinite(clock.timeCorrection())) std::abort();
        break;
    }
    default: {
        DataStream s(data[0] & 0x80);
        s.writeBytes(body, size_t(n));
        if (pick & 1) {
            ControlledAircraft e(EntityId(28, 1000));
            e.init(s);
            if (!std::isfinite(e.shape()->radius())) std::abort();
        } else {
            UnarmedObject e(EntityId(6, 1000));
            e.init(s);
            if (!std::isfinite(e.shape()->radius())) std::abort();
        }
        break;
    }
    }
    return 0;
}
