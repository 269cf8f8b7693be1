#pragma once
// Direct access to the objects layer's 3D device for the in-flight display's own drawing.
// Without a device every function logs "ObjectsLayer not initialized." and fails.
#include <cstdint>
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "platform/video/d3d.h"

struct TextureCacheEntry;

namespace LowLevelD3D {

plat::d3d::Device* getDevice();
bool getViewports(plat::d3d::Viewport** viewport1, plat::d3d::Viewport** viewport2);
// A model with its named sub-objects and its texture list (no break-up clusters).
ModelFrame* create3DFrame(const char* directory, const char* fileName, int* nodeCount, NodeTableEntry* nodes,
                          int nodeCapacity, int* textureCount, TextureListItem* textures, int textureCapacity,
                          float scale);

// Textures: an 8-bit .bmp or an alpha .tga/.pal file into a new texture surface (the second
// texture format, 1-5-5-5, when alternative is set and the device has it).
std::shared_ptr<plat::surf::Surface> loadTextureSurface(const std::string& path, uint16_t& width, uint16_t& height,
                                                        bool& alpha, bool alternative);
bool copyPaletteAndColorKey(plat::surf::Surface* source, plat::surf::Surface* target);
bool setTexture(TextureCacheEntry* texture);
bool reloadTexture(TextureCacheEntry* texture);
bool releaseTexture(TextureCacheEntry* texture);
bool doNotMipmapTexture(TextureCacheEntry* texture);
plat::surf::Surface* getTextureSurface(TextureCacheEntry* texture);
// A cache entry for the caller's surface (the texture interface, when given, is handed over).
TextureCacheEntry* createTexture(std::shared_ptr<plat::surf::Surface> surface,
                                 std::shared_ptr<plat::d3d::Texture> textureInterface, bool alpha,
                                 const std::string& name, bool noMipmap);

}  // namespace LowLevelD3D
