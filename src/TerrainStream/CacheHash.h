#pragma once
// Key to slot for one cache: 127 buckets of singly linked nodes, one node per stored block.
#include <cstdint>

class CacheHash {
public:
    static constexpr int kBuckets = 127;

    CacheHash();
    ~CacheHash();
    CacheHash(const CacheHash&) = delete;
    CacheHash& operator=(const CacheHash&) = delete;

    void insert(uint64_t key, int32_t slot);
    // The slot of the first node with the key, or -1.
    int32_t find(uint64_t key) const;
    void remove(uint64_t key);
    void clear();
    // (row + column + layer index) mod 127 for keys with non-negative parts.
    static int bucketOf(uint64_t key);

private:
    struct Node {
        uint64_t key;
        int32_t slot;
        Node* next;
    };
    Node* heads_[kBuckets];
};
