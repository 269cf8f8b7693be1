/*
 * Keeps one map from file name to bitmap and user count, so a name already held costs only a count
 * and no second read. Bitmaps handed back are found by comparing them with the entries, so each
 * successful acquire or addRef needs one release of its own.
 */
#include "ui/BitmapCache.h"

#include "platform/dbg.h"

namespace {
BitmapCache* g_shared = nullptr;
}

BitmapCache* BitmapCache::shared() { return g_shared; }
void BitmapCache::setShared(BitmapCache* cache) { g_shared = cache; }

HBITMAP BitmapCache::acquire(const std::string& fileName) {
    auto it = _entries.find(fileName);
    if (it != _entries.end()) {
        ++it->second.count;
        return it->second.bitmap;
    }
    std::string why;
    HBITMAP b = plat::gfx2d::loadBitmapFile(fileName, &why);
    // A failed load leaves no entry, so the next acquire of that name tries the file again.
    if (!b) {
        plat::dbg::debugOut("skin bitmap \"" + fileName + "\" not loaded: " + why + "\n");
        return nullptr;
    }
    _entries[fileName] = Entry{b, 1};
    return b;
}

HBITMAP BitmapCache::addRef(const HBITMAP& bitmap) {
    if (!bitmap) return nullptr;
    for (auto& [name, e] : _entries)
        if (e.bitmap == bitmap) {
            ++e.count;
            return e.bitmap;
        }
    return nullptr;
}

void BitmapCache::release(const HBITMAP& bitmap) {
    if (!bitmap) return;
    for (auto it = _entries.begin(); it != _entries.end(); ++it)
        if (it->second.bitmap == bitmap) {
            // At count 2 the entry stays with 1; at count 1 it is erased, which invalidates the
            // iterator, hence the return.
            if (it->second.count < 2) _entries.erase(it);
            else --it->second.count;
            return;
        }
}

int BitmapCache::users(const std::string& fileName) const {
    auto it = _entries.find(fileName);
    return it == _entries.end() ? 0 : it->second.count;
}
