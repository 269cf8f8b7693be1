// Fuzz target: any bytes prepared as an elevation and a tile block, stored and LZO-compressed,
// into a slot of the sample's size, then the sub-block under several points. Every failure
// must be a StreamException.
#include <cstdint>
#include <vector>

#include "TerrainStream/DEMprepAction.h"
#include "TerrainStream/StreamException.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> slot(2640);
    for (int channel : {1, 3}) {
        for (int compression : {0, 1}) {
            DEMprepAction a(channel, 30000, channel == 1 ? 4 : 1);
            a.setCompression(compression);
            try {
                const int32_t n = a.prepare(slot.data(), uint32_t(slot.size()), data, int32_t(size));
                if (channel == 1)
                    for (float p : {0.0f, 1500.0f, 4095.9f, 8191.0f, 1e12f})
                        selectElevationSubBlock(slot.data(), n, 4, p, 8191.0f - p, 2048);
            } catch (const StreamException&) {
            }
        }
    }
    return 0;
}
