// Fuzz target: bytes as a city block of streaming channel 5.
#include <cstdint>
#include <vector>

#include "Projects/Objects/OBJECTSLAYER/CLCCover.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<CityRecord> records;
    parseCityBlock(data, int(size), records);
    // Never more records than the bytes hold.
    if (!records.empty() && records.size() * 12 + 4 > size) __builtin_trap();
    return 0;
}
