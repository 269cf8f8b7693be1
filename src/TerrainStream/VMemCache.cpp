#include "TerrainStream/VMemCache.h"

void VMemCache::init(int count, float scale, int d, bool mipmaps) {
    release();
    systemMemory_ = count < 1;
    count_ = systemMemory_ ? kSystemTextures : count;
    scale_ = scale;
    d_ = d;
    mipmaps_ = mipmaps;
    initialised_ = true;
}

void VMemCache::release() {
    initialised_ = false;
    count_ = 0;
    systemMemory_ = false;
}
