/*
 * Decodes one stored JPEG block into a decoded slot and adds its compressed size to the frame's
 * count once it has succeeded.
 */
#include "TerrainStream/ImagePrepAction.h"

#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/JpegBlockCodec.h"

int32_t ImagePrepAction::prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size) {
    // Storage mode 1 has no defined meaning for image blocks: such a database decodes nothing.
    if (owner_.storageMode() == 1 || owner_.layerCount() == 0 || size <= 0) return -1;
    const int dim = owner_.layer(0).blockWidth;
    const int bpp = owner_.bytesPerPixel();
    // Worked out in 64 bits so a large side cannot wrap; a 128 side at 2 bytes a pixel needs 32768
    // bytes.
    if (dim <= 0 || uint64_t(dim) * uint64_t(dim) * uint64_t(bpp) > capacity) return -1;
    bool ok;
    switch (pixelFormat_) {
    case 0: ok = codec_.decode1555(src, dst, size, dim); break;
    case 1: ok = codec_.decode565(src, dst, size, dim); break;
    case 2: ok = codec_.decodeRgb24(src, dst, size, dim); break;
    default: ok = codec_.decode8888(src, dst, size, dim); break;
    }
    if (!ok) return -1;
    bytesThisFrame_ += size;
    return dim * dim * bpp;
}
