/*
 * Finds the slot of a key by walking the chain of its bucket, and owns the nodes of those chains
 * until remove or clear deletes them.
 */
#include "TerrainStream/CacheHash.h"

#include <algorithm>
#include <iterator>

CacheHash::CacheHash() { std::fill(std::begin(heads_), std::end(heads_), nullptr); }

CacheHash::~CacheHash() { clear(); }

// Adds the row (bits 8 to 35), the signed column (bits 36 to 63) and the layer (low byte): row 3,
// column 200, layer 1 gives 204 % 127 = 77.
int CacheHash::bucketOf(uint64_t key) {
    const int64_t row = int64_t((key >> 8) & 0x0FFFFFFF);
    const int64_t column = int64_t(int32_t(uint32_t(key >> 32)) >> 4);
    const int64_t layer = int64_t(key & 0xFF);
    const int b = int((row + column + layer) % kBuckets);
    // A negative column gives a negative remainder; it still names one bucket.
    return b < 0 ? b + kBuckets : b;
}

int32_t CacheHash::find(uint64_t key) const {
    for (const Node* n = heads_[bucketOf(key)]; n; n = n->next)
        if (n->key == key) return n->slot;
    return -1;
}

void CacheHash::remove(uint64_t key) {
    // p points at the link itself, so the head and a later node are unhooked in the same way.
    for (Node** p = &heads_[bucketOf(key)]; *p; p = &(*p)->next) {
        if ((*p)->key == key) {
            Node* dead = *p;
            *p = dead->next;
            delete dead;
            return;
        }
    }
}

void CacheHash::clear() {
    for (Node*& head : heads_) {
        while (head) {
            Node* next = head->next;
            delete head;
            head = next;
        }
    }
}
