#pragma once
// Every texture the objects layer has loaded, shared between its users by name (without regard
// to case). A texture lives in system-memory mip levels for its lifetime; its resident copy in
// the device is made on first bind, shrunk or dropped when video memory runs out (least
// recently used first, the current frame's textures only shrunk) and made again on demand.
// setCurrentTexture is the one place where the renderer binds a texture to the device.
// One cache per process, used from the rendering thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/TextureCacheEntry.h"
#include "platform/video/d3d.h"
#include "platform/video/surf.h"

struct MaterialEntry;

class CLTextureCache {
public:
    // Takes the level-0 surface (sides powers of two) and builds its mip levels. The interface
    // to release, when given, is dropped (the caller hands it over). Null on failure.
    static TextureCacheEntry* addTexture(std::shared_ptr<plat::surf::Surface> level0,
                                         std::shared_ptr<plat::d3d::Texture> release, bool alpha,
                                         const std::string& name, bool noMipmap);
    static TextureCacheEntry* find(const std::string& name);
    static void addTextureUser(const std::string& name);
    // One user less; the last one destroys the entry and resets the binding. Entries not in
    // the cache are ignored.
    static void releaseTexture(TextureCacheEntry* entry);
    static void destroyAllTextures();
    static bool doNotMipmapTexture(TextureCacheEntry* entry);
    static void makeFilteredMipChain(TextureCacheEntry* entry);
    // Binds the entry (null: no texture) to stage 0, making it resident when it is not.
    static void setCurrentTexture(TextureCacheEntry* entry) {
        if (entry == currentEntry && (!entry || entry->residentTexture.get() == boundTexture())) return;
        bindEntry(entry);
    }
    static bool reloadTexture(TextureCacheEntry* entry);
    static void releaseAllResident();
    static void resetTextureBinding();
    static void drawTextureCacheOverlay();

    static int count() { return entryCount; }
    static bool contains(const TextureCacheEntry* entry);
    // Entries from the newest; null after the last.
    static TextureCacheEntry* first();
    static TextureCacheEntry* next(const TextureCacheEntry* entry);
    static TextureCacheEntry* current() { return currentEntry; }

    // The material the frames bound last; cleared with the texture binding.
    static inline MaterialEntry* currentMaterial = nullptr;

    // Inside the cache (and its tests).
    static bool makeResident(TextureCacheEntry* entry, int startLevel);
    static void releaseResident(TextureCacheEntry* entry);
    static void downgradeResident(TextureCacheEntry* entry);
    static bool shrinkSurfaceLinear(plat::surf::Surface* source, plat::surf::Surface* target);
    static void sortByUse();

private:
    static plat::d3d::Texture* boundTexture();
    static void bindEntry(TextureCacheEntry* entry);
    static void destroy(TextureCacheEntry* entry);
    static void unlink(TextureCacheEntry* entry);

    static inline TextureCacheEntry* currentEntry = nullptr;
    static inline int entryCount = 0;
};
