/*
 * Wraps the LZO library's LZO1X calls for both directions; each first passes a one-time library
 * initialisation whose result is kept.
 */
#include "TerrainStream/LzoDecoder.h"

#include <lzo/lzo1x.h>
#include <vector>

namespace {
bool ready() {
    static const bool ok = lzo_init() == LZO_E_OK;
    return ok;
}
}  // namespace

int64_t LzoDecoder::decompress(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity) {
    if (!ready()) return -1;
    // out takes the capacity in and brings the written length back; the safe variant fails rather
    // than write past it.
    lzo_uint out = capacity;
    const int rc = lzo1x_decompress_safe(src, lzo_uint(size), dst, &out, nullptr);
    if (rc != LZO_E_OK) return -1;
    return int64_t(out);
}

bool LzoDecoder::compress(const uint8_t* src, size_t size, uint8_t* dst, size_t& outSize) {
    if (!ready()) return false;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint out = 0;
    if (lzo1x_1_compress(src, lzo_uint(size), dst, &out, work.data()) != LZO_E_OK) return false;
    outSize = size_t(out);
    return true;
}
