#pragma once
// Bitmap files loaded once and shared, reference counted, by every slice cut out of them.
// Names compare byte by byte: two spellings of one file are two entries.
#include <map>
#include <string>

#include "platform/video/gfx2d.h"

using HBITMAP = plat::gfx2d::BitmapPtr;

class BitmapCache {
public:
    BitmapCache() = default;
    ~BitmapCache() = default;  // the entries' bitmaps go with the map
    BitmapCache(const BitmapCache&) = delete;
    BitmapCache& operator=(const BitmapCache&) = delete;

    // The file's bitmap with one more user; null (and no entry) when it cannot be loaded.
    HBITMAP acquire(const std::string& fileName);
    // One more user of a bitmap the cache holds; null for others.
    HBITMAP addRef(const HBITMAP& bitmap);
    // One user fewer; the last one drops the entry. Unknown bitmaps are left alone.
    void release(const HBITMAP& bitmap);

    size_t size() const { return _entries.size(); }
    // The users of a file's entry, 0 when there is none.
    int users(const std::string& fileName) const;

    // The front end's shared cache (none until the shell sets it).
    static BitmapCache* shared();
    static void setShared(BitmapCache* cache);

private:
    struct Entry {
        HBITMAP bitmap;
        int count = 0;
    };
    std::map<std::string, Entry> _entries;
};
