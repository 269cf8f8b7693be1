/*
 * Keeps one entry for each surface the cockpit code registers, to which a texture interface and a
 * renderer texture can be attached. The release calls look an entry up by pointer, clear the
 * caller's pointer along with the registry's, and drop entries that hold nothing more. Renderer
 * textures are handed back to the renderer or its cache, not deleted here.
 */
#include "CockpitRender/CRSurfaceRegistry.h"

#include <algorithm>

#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"

void CRSurfaceRegistry::registerSurface(std::shared_ptr<plat::surf::Surface> surface) {
    if (surface) _entries.push_back(Entry{std::move(surface), nullptr, nullptr});
}

// The result points into the vector, so it is valid just until an entry is added or removed. The
// other two lookups share this rule.
CRSurfaceRegistry::Entry* CRSurfaceRegistry::findEntryBySurface(const plat::surf::Surface* surface) {
    if (!surface) return nullptr;
    for (Entry& e : _entries)
        if (e.surface.get() == surface) return &e;
    return nullptr;
}

CRSurfaceRegistry::Entry* CRSurfaceRegistry::findEntryByTexture(const plat::d3d::Texture* texture) {
    if (!texture) return nullptr;
    for (Entry& e : _entries)
        if (e.texture.get() == texture) return &e;
    return nullptr;
}

CRSurfaceRegistry::Entry* CRSurfaceRegistry::findEntryByRendererTexture(const TextureCacheEntry* texture) {
    if (!texture) return nullptr;
    for (Entry& e : _entries)
        if (e.rendererTexture == texture) return &e;
    return nullptr;
}

void CRSurfaceRegistry::dropEmpty() {
    std::erase_if(_entries, [](const Entry& e) { return !e.surface && !e.texture && !e.rendererTexture; });
}

void CRSurfaceRegistry::releaseSurface(std::shared_ptr<plat::surf::Surface>& surface) {
    Entry* e = findEntryBySurface(surface.get());
    // An unregistered surface returns here with the caller's reference still held.
    if (!e) return;
    e->surface.reset();
    surface.reset();
    dropEmpty();
}

void CRSurfaceRegistry::releaseTextureInterface(std::shared_ptr<plat::d3d::Texture>& texture) {
    Entry* e = findEntryByTexture(texture.get());
    if (!e) return;
    e->texture.reset();
    texture.reset();
    dropEmpty();
}

namespace {
void giveBack(TextureCacheEntry* t) {
    if (theCLTgenAPI) theCLTgenAPI->releaseCachedTexture(t);
    else CLTextureCache::releaseTexture(t);
}
}  // namespace

bool CRSurfaceRegistry::releaseRendererTexture(TextureCacheEntry*& texture) {
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [&](const Entry& e) { return texture && e.rendererTexture == texture; });
    if (it == _entries.end()) return false;
    // The whole entry goes, with its references to the surface and texture interface, so a later
    // releaseSurface for that surface finds nothing.
    _entries.erase(it);
    giveBack(texture);
    texture = nullptr;
    return true;
}

void CRSurfaceRegistry::releaseAll() {
    // The cache owns what a renderer texture was made of: only the texture goes back.
    for (Entry& e : _entries) {
        // Without this call the cache would never learn that the texture is free, since the entry
        // holds a plain pointer.
        if (e.rendererTexture) giveBack(e.rendererTexture);
        e = Entry{};
    }
    _entries.clear();
}
