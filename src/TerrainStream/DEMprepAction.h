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

// Kind byte of an elevation sub-block the preparation found unusable (vertex numbers past the
// 9 x 9 grid, more than 81 vertex records, triangle indices past the level's vertices, tables
// or heights past the sub-block): the terrain uses it as no data.
constexpr uint8_t kDamagedSubBlock = 0xFF;
constexpr uint32_t kRegularSubBlockSize = 1 + 81 * 2;
// Checks one elevation sub-block of len bytes whose type-4 offset fields are already set; a
// damaged one gets the kind kDamagedSubBlock. True when it is usable.
bool checkElevationSubBlock(uint8_t* sub, uint32_t len);

// The sub-block of a prepared elevation block under (x, z) metres, or null: factor x factor
// 16-bit offsets, then the sub-blocks; side = the sub-block's side in metres.
const uint8_t* selectElevationSubBlock(const uint8_t* block, int32_t size, int factor, float x, float z, int side);
