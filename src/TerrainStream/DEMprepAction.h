#pragma once
// Preparation of DEM-type blocks as they enter their slot: LZO decompression for compressed
// bands, the offset fields of elevation sub-blocks of type 4, the index of tile blocks.
#include <memory>
#include <vector>

#include "TerrainStream/PrepAction.h"
#include "TerrainStream/TileIndex.h"

class DEMprepAction : public PrepAction {
public:
    DEMprepAction(int channelId, int limit, int factor) : PrepAction(limit), channel_(channelId), factor_(factor) {}
    int32_t prepare(uint8_t* dst, uint32_t capacity, const uint8_t* src, int32_t size) override;

    void setCompression(int compression) { compression_ = compression; }
    // The tile index a prepared tile block's first word names (0: none).
    const TileIndex* tileIndex(uint32_t firstWord) const;
    // A tile block leaves its slot: its index is freed.
    void releaseTile(uint32_t firstWord);
    int liveTileIndexes() const;

private:
    void checkElevation(uint8_t* block, uint32_t size);
    uint32_t addTile(std::unique_ptr<TileIndex> t);

    int channel_;
    int factor_;
    int compression_ = 0;
    std::vector<std::unique_ptr<TileIndex>> tiles_;  // slot i is named by first word i + 1
    std::vector<uint32_t> freeTiles_;
};

// The sub-block of a prepared elevation block under (x, z) metres, or null: factor x factor
// 16-bit offsets, then the sub-blocks; side = the sub-block's side in metres.
const uint8_t* selectElevationSubBlock(const uint8_t* block, int32_t size, int factor, float x, float z, int side);
