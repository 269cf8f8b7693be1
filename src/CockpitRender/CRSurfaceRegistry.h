#pragma once
// Everything the cockpit drawing code created: surfaces, their texture interfaces and the
// renderer textures made from them, in creation order. A cockpit unload releases it all at
// once; each member is held by one reference here.
#include <memory>
#include <vector>

#include "platform/video/d3d.h"
#include "platform/video/surf.h"

struct TextureCacheEntry;

class CRSurfaceRegistry {
public:
    struct Entry {
        std::shared_ptr<plat::surf::Surface> surface;
        std::shared_ptr<plat::d3d::Texture> texture;
        TextureCacheEntry* rendererTexture = nullptr;
    };

    CRSurfaceRegistry() = default;
    ~CRSurfaceRegistry() { releaseAll(); }
    CRSurfaceRegistry(const CRSurfaceRegistry&) = delete;
    CRSurfaceRegistry& operator=(const CRSurfaceRegistry&) = delete;

    void registerSurface(std::shared_ptr<plat::surf::Surface> surface);
    Entry* findEntryBySurface(const plat::surf::Surface* surface);
    Entry* findEntryByTexture(const plat::d3d::Texture* texture);
    Entry* findEntryByRendererTexture(const TextureCacheEntry* texture);
    // Drops the registry's reference and the caller's; a surface not registered is left alone.
    void releaseSurface(std::shared_ptr<plat::surf::Surface>& surface);
    void releaseTextureInterface(std::shared_ptr<plat::d3d::Texture>& texture);
    // Hands the texture back to the renderer; false when it is not registered.
    bool releaseRendererTexture(TextureCacheEntry*& texture);
    // Renderer textures go back to the renderer; everything else is released.
    void releaseAll();
    size_t size() const { return _entries.size(); }

private:
    void dropEmpty();
    std::vector<Entry> _entries;
};
