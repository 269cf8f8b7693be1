/*
 * Passes device, viewport, texture and model requests on to the objects layer and keeps no state
 * of its own. Most entries first go through a common check for a device and return null or false
 * when there is none; the model loader asks the current layer object instead, because it needs an
 * instance to load with. Textures are selected through the same cache the event drawing uses, so
 * both agree on which one is current.
 */
#include "Projects/Objects/OBJECTSLAYER/LowLevelD3D.h"

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"

namespace {
constexpr const char* kSource = "Projects/Objects/OBJECTSLAYER/LowLevelD3D";

// The caller hands in its own line number, so the log names the entry point that failed and not
// this helper.
bool ready(int line) {
    if (CLDevice::device()) return true;
    logError(theErrorLog(), kSource, line, "ObjectsLayer not initialized.");
    return false;
}
}  // namespace

namespace LowLevelD3D {

plat::d3d::Device* getDevice() {
    if (!ready(__LINE__)) return nullptr;
    return CLDevice::device();
}

bool getViewports(plat::d3d::Viewport** viewport1, plat::d3d::Viewport** viewport2) {
    if (!ready(__LINE__)) return false;
    // Either pointer may be null when the caller wants just one viewport. Without a device neither
    // target is written.
    if (viewport1) *viewport1 = CLDevice::viewport1();
    if (viewport2) *viewport2 = CLDevice::viewport2();
    return true;
}

std::shared_ptr<plat::surf::Surface> loadTextureSurface(const std::string& path, uint16_t& width, uint16_t& height,
                                                        bool& alpha, bool alternative) {
    if (!ready(__LINE__)) return nullptr;
    // The loader works with int sizes, which are cut to 16 bits below, so 70000 would come out as
    // 4464. Without a device width, height and alpha keep what the caller had in them.
    int w = 0, h = 0;
    auto s = CLTextureLoader::loadTextureSurface(path, w, h, alpha, alternative);
    width = uint16_t(w);
    height = uint16_t(h);
    return s;
}

bool copyPaletteAndColorKey(plat::surf::Surface* source, plat::surf::Surface* target) {
    if (!ready(__LINE__)) return false;
    return CLTextureLoader::copyPaletteAndColorKey(source, target);
}

bool setTexture(TextureCacheEntry* texture) {
    if (!ready(__LINE__)) return false;
    CLTextureCache::setCurrentTexture(texture);
    // Reports that a device was there, not what the cache did with the texture.
    return true;
}

bool reloadTexture(TextureCacheEntry* texture) {
    if (!ready(__LINE__)) return false;
    return CLTextureCache::reloadTexture(texture);
}

bool releaseTexture(TextureCacheEntry* texture) {
    if (!ready(__LINE__)) return false;
    CLTextureCache::releaseTexture(texture);
    return true;
}

bool doNotMipmapTexture(TextureCacheEntry* texture) {
    if (!ready(__LINE__)) return false;
    return CLTextureCache::doNotMipmapTexture(texture);
}

plat::surf::Surface* getTextureSurface(TextureCacheEntry* texture) {
    if (!ready(__LINE__)) return nullptr;
    // The entry is looked up in the cache before it is dereferenced, so a pointer the cache does
    // not know gives null.
    return CLTextureCache::contains(texture) ? texture->surface() : nullptr;
}

TextureCacheEntry* createTexture(std::shared_ptr<plat::surf::Surface> surface,
                                 std::shared_ptr<plat::d3d::Texture> textureInterface, bool alpha,
                                 const std::string& name, bool noMipmap) {
    if (!ready(__LINE__)) return nullptr;
    // Both pointers arrive by value and are moved on, so a caller that keeps its own copy still
    // shares ownership.
    return CLTextureCache::addTexture(std::move(surface), std::move(textureInterface), alpha, name, noMipmap);
}

ModelFrame* create3DFrame(const char* directory, const char* fileName, int* nodeCount, NodeTableEntry* nodes,
                          int nodeCapacity, int* textureCount, TextureListItem* textures, int textureCapacity,
                          float scale) {
    // Cleared before the check, so a caller that loops over the counts after a failure finds
    // nothing to read.
    if (nodeCount) *nodeCount = 0;
    if (textureCount) *textureCount = 0;
    CLObjectsLayer* layer = CLObjectsLayer::current();
    if (!layer || !layer->isInitialised()) {
        logError(theErrorLog(), kSource, __LINE__, "ObjectsLayer not initialized.");
        return nullptr;
    }
    return layer->create3DFrameWithParts(directory, fileName, nodeCount, nodes, nodeCapacity, textureCount, textures,
                                         textureCapacity, scale);
}

}  // namespace LowLevelD3D
