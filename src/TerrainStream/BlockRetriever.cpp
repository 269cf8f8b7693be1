/*
 * Links the owner's request queue to the channels' secondary caches for the retrievers: one method
 * pops the next request still worth fetching, the other stores the bytes that came back.
 */
#include "TerrainStream/BlockRetriever.h"

#include <mutex>

#include "TerrainStream/CTM.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/Cache.h"
#include "TerrainStream/StreamChannel.h"

bool BlockRetriever::takeRequest(int& channel, uint64_t& key) {
    for (;;) {
        CTMQueue::Request r;
        {
            std::lock_guard<std::recursive_mutex> lock(owner_.lock());
            if (!owner_.queue().pop(r)) return false;
        }
        // Looked up under the cache's own lock, after the CTM lock is released: the order
        // stays reader, cache, CTM.
        StreamChannel* c = owner_.channel(r.channel);
        Cache* cache = c ? c->secondaryCache() : nullptr;
        // A request is dropped when its block is already cached or its channel has no secondary
        // cache to receive it.
        if (!cache || cache->touch(r.key)) continue;
        channel = r.channel;
        key = r.key;
        return true;
    }
}

void BlockRetriever::storeInSecondaryCache(int channel, uint64_t key, const uint8_t* block, int32_t length) {
    StreamChannel* c = owner_.channel(channel);
    if (Cache* cache = c ? c->secondaryCache() : nullptr) cache->storeBlock(key, block, length);
}
