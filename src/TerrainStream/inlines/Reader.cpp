// The reader's block reads: offset table through the index cache, then the block's bytes.
#include "TerrainStream/BlockKey.h"
#include "TerrainStream/FileManager.h"
#include "TerrainStream/Reader.h"
#include "TerrainStream/StreamException.h"

namespace {
constexpr const char* kStreamSource = "TerrainStream/inlines/Reader";
}

const uint8_t* Reader::readBlock(int band, uint64_t key, int32_t& length) {
    return readBlock(band, BlockKey::layer(key), BlockKey::column(key), BlockKey::row(key), length);
}

const uint8_t* Reader::readBlock(int band, int layer, int column, int row, int32_t& length) {
    if (band < 0 || band >= kBands || layer < 0 || layer >= bands_[band].layerCount)
        STREAM_RAISE("readBlock failed- layer does not exist");
    BandTable& b = bands_[band];
    LayerRecord& l = b.layers[size_t(layer)];
    if (column < 0 || row < 0 || column >= l.widthInBlocks || row >= l.heightInBlocks)
        STREAM_RAISE("readBlock failed- block does not exist");
    // The slot must be filled before touch is given it; -1 marks a layer whose offset table is not
    // in the cache.
    if (l.indexSlot == -1) indexCache_->load(l);
    const uint32_t* table = indexCache_->touch(l.indexSlot);
    // Blocks are numbered row by row: in a layer 4 blocks wide, row 2, column 1 is block 9. Its
    // bytes run from entry 9 to entry 10, so the table needs one entry more than there are blocks.
    const uint64_t i = uint64_t(row) * uint64_t(l.widthInBlocks) + uint64_t(column);
    const uint32_t start = table[i];
    const uint32_t end = table[i + 1];
    // The order test comes first because the unsigned difference would wrap if end were below
    // start.
    if (end < start || end - start > uint32_t(b.maxBlockSize) || l.dataBase + end > l.file->fileSize())
        STREAM_RAISE("readBlock failed- damaged block index");
    // The bytes land in the band's own buffer, so the returned pointer holds this block only until
    // the next read in the same band.
    l.file->read(l.dataBase + start, end - start, b.readBuffer.data());
    length = int32_t(end - start);
    return b.readBuffer.data();
}
