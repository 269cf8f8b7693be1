// Fuzz target: any bytes handed to the table loader, then lookups all over the grid.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "flightmodel/AeroTables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AeroTables tables;
    if (!tables.loadBytes(data, size, "fuzz")) return 0;
    for (int k = 0; k < AeroTables::kTableCount; ++k)
        for (float mach : {-1.0f, 0.0f, 0.73f, 2.8f, 9.0f})
            for (float ft : {-9000.0f, 0.0f, 33333.0f, 60000.0f, 1e9f}) {
                const float v = tables.lookup(k, mach, ft);
                if (std::isnan(v) && tables.hasData()) {
                    // Grid cells are finite after expansion; a NaN lookup would be a fault.
                    std::abort();
                }
            }
    return 0;
}
