// Fuzz target: the JPEG block codec. Byte 0 chooses the tables: 0 the sample's (written as the
// database writer writes them), else a u16 length and that many table bytes from the input.
// The rest is one block, decoded in each of the four pixel formats. No crash, no hang.
#include <cstdint>
#include <string>
#include <vector>

#include "TerrainStream/JpegBlockCodec.h"

namespace {
const std::vector<uint8_t>& sampleTables() {
    static const std::vector<uint8_t> tables = [] {
        JpegBlockCodec codec;
        std::vector<uint8_t> buf(4096);
        int n = int(buf.size());
        if (!codec.writeTables(128, buf.data(), n, 75)) n = 0;
        buf.resize(size_t(n));
        return buf;
    }();
    return tables;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t* tables = sampleTables().data();
    size_t tablesSize = sampleTables().size();
    size_t at = 1;
    if (data[0] != 0) {
        if (size < 3) return 0;
        tablesSize = size_t(data[1]) | size_t(data[2]) << 8;
        at = 3;
        if (tablesSize > size - at) tablesSize = size - at;
        tables = data + at;
        at += tablesSize;
    }
    static JpegBlockCodec codec;
    if (!codec.init(128, tables, int(tablesSize), true, true)) return 0;
    // The block in its own allocation, so that a read past its end is seen.
    std::vector<uint8_t> block(data + at, data + size);
    std::vector<uint8_t> out(128 * 128 * 4);
    const int n = int(block.size());
    codec.decodeRgb24(block.data(), out.data(), n, 128);
    codec.decode1555(block.data(), out.data(), n, 128);
    codec.decode565(block.data(), out.data(), n, 128);
    codec.decode8888(block.data(), out.data(), n, 128);
    return 0;
}
