// Node insertion of the cache hash.
#include <new>

#include "TerrainStream/CacheHash.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/CacheHash";
}

// Links the node at the front of its bucket without looking for the key, so an older node with it
// stays behind.
void CacheHash::insert(uint64_t key, int32_t slot) {
    Node*& head = heads_[bucketOf(key)];
    Node* n = new (std::nothrow) Node{key, slot, head};
    if (!n) STREAM_RAISE("failed to allocate memory");
    head = n;
}
