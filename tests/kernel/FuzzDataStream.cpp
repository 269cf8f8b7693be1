// Recorded or received stream bytes through every reader of DataStream.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "kernel/DataStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    DataStream s;
    s.writeBytes(data + 1, size - 1 > DataStream::kCapacity ? DataStream::kCapacity : size - 1);
    uint8_t sel = data[0];
    for (int step = 0; step < 200 && !s.readFailed(); ++step) {
        double f = 0.0;  // a double, so no value is narrowed before it is checked
        switch ((sel + step) % 8) {
        case 0: s.readInt(); break;
        case 1: f = s.readFloat(); break;
        case 2: f = s.readDouble(); break;
        case 3: f = s.readVec3().y; break;
        case 4: f = s.readOrientation().yaw.value(); break;
        case 5: f = s.readPose().angles.pitch.value(); break;
        case 6: f = s.readAngle().value(); break;
        case 7: s.readBytes(size_t(1 + step % 4)); break;
        }
        if (!std::isfinite(f)) __builtin_trap();  // non-finite values never come out
    }
    return 0;
}
