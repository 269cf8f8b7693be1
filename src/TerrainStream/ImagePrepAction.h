#pragma once
// Decoding of an image block as it enters a decoded slot, in the channel's pixel format; the
// compressed bytes count against the per-frame "Decompression Limit".
#include "TerrainStream/PrepAction.h"

class ImageChannel;
class JpegBlockCodec;

class ImagePrepAction : public PrepAction {
public:
    ImagePrepAction(ImageChannel& owner, JpegBlockCodec& codec, int pixelFormat, int limit)
        : PrepAction(limit), owner_(owner), codec_(codec), pixelFormat_(pixelFormat) {}
    // The decoded size, or -1 when the block does not decode into the slot.
    int32_t prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size) override;

private:
    ImageChannel& owner_;
    JpegBlockCodec& codec_;
    int pixelFormat_;
};
