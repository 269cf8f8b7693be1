// Channels over a small database: the level table and the coarser-level fallback, prediction
// and its settings, cache sizes and slot choice, DEM preparation in the cache, the texture budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerrainStream/BlockRetrieverLocal.h"
#include "TerrainStream/CTM.h"
#include "TerrainStream/CTMQueue.h"
#include "TerrainStream/DEMChannel.h"
#include "TerrainStream/ImageChannel.h"
#include "TerrainStream/LzoDecoder.h"
#include "TerrainStream/TileIndex.h"
#include "TerrainStream/VMemCache.h"
#include "TerrainStreamTestSupport.h"

namespace {

// A layer of w x h blocks of dim units from the origin, each block labelled.
CtmLayer gridLayer(const std::string& id, int quality, int w, int h, int dim, int unitsPerBlock, size_t size) {
    // Blocks are stored row by row, so the block of column c and row r stands at index r * w + c.
    // Each is labelled with its own quality, column and row, which lets a test tell from the bytes
    // alone which layer and which block it was given.
    CtmLayer l;
    l.id = id;
    l.quality = quality;
    l.width = w;
    l.height = h;
    l.blockDimX = l.blockDimY = dim;
    // The extent is in base units, not samples or metres. Multiplied by the band's resolution it
    // gives the ground covered: 4 blocks of 8 units at 10 m reach 320 m.
    l.right = w * unitsPerBlock;
    l.top = h * unitsPerBlock;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) l.blocks.push_back(labelledBlock(quality, c, r, size));
    return l;
}

// Fields beyond these three keep their defaults. Tests that need compression or a largest block
// size set them on the finished band.
CtmBand band(int index, float resolution, std::vector<CtmLayer> layers) {
    CtmBand b;
    b.index = index;
    b.resolution = resolution;
    b.layers = std::move(layers);
    return b;
}

// A tile block with no items in any cell.
std::string emptyTileBlock(char label) {
    // Zeros in the cell table make each cell empty. Byte 5 carries the label, which a test reads
    // back through the index's base pointer.
    std::string b(TileIndex::kCellsStart + TileIndex::kCells, '\0');
    b[5] = label;
    return b;
}

// Each test writes a small CTM file, opens it through the public stream calls and then looks
// inside the channels. The base class shuts the global stream down around each test, so nothing
// cached by one reaches the next.
class StreamChannelTest : public StreamTest {
protected:
    // The settings, the CTM file and the database list are all written before the stream starts.
    // An ASSERT that fails in here leaves only this helper and not the calling test, which would
    // go on without an open database.
    void open(const CtmFile& f, const std::string& streamIni = "", int textureMemory = 0) {
        if (!streamIni.empty()) dir_.file("stream.ini", streamIni);
        dir_.file("t.ctm", ctmBytes(f));
        writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n");
        ASSERT_EQ(streamInit(nullptr, nullptr, 0, 0, textureMemory, false, true, false, false, ""), 0)
            << streamGetLastError();
        ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
    }
    CTM& ctm() { return *theStream().ctm(); }
    // Keeps the reading thread from popping what a test queues.
    void holdReadingThread() { static_cast<BlockRetrieverLocal&>(ctm().retriever()).stopThread(); }
    // The cast is unchecked. The tests use it for channels 1, 3, 4 and 5, while 0 and 2 are cast
    // to ImageChannel.
    DEMChannel& dem(int c) { return *static_cast<DEMChannel*>(ctm().channel(c)); }
    // Positions are metres, not units or block numbers: x = 200 lies in column 2 of a layer with
    // 80 m blocks.
    BlockRequest request(float x, float z, int level) {
        BlockRequest r;
        r.x = x;
        r.z = z;
        r.quality = level;
        return r;
    }
};

// Navaid channel (factor 1, blocks as stored), 10 m a unit: levels 5, 3 and 0, each smaller.
CtmFile threeLevels() {
    CtmFile f;
    // Layers are listed coarsest first, so L5 has index 0 and L0 index 2. At 10 m a unit they
    // cover squares of 640, 320 and 160 m from the same corner, which leaves ground that only the
    // coarser ones reach.
    f.bands = {band(4, 10.0f,
                    {gridLayer("L5", 5, 2, 2, 32, 32, 24), gridLayer("L3", 3, 4, 4, 8, 8, 24),
                     gridLayer("L0", 0, 4, 4, 4, 4, 24)})};
    return f;
}

TEST_F(StreamChannelTest, LevelsMapToLayersAndMissingFineBlocksComeFromCoarserLayers) {
    open(threeLevels());
    const StreamChannel& c = *ctm().channel(4);
    // A level maps to the finest layer whose quality is not below it. Levels 1 to 3 share L3 at
    // index 1, levels 4 and 5 share L5 at index 0, and from 6 on no layer is left, hence -1.
    const int want[16] = {2, 1, 1, 1, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    for (int q = 0; q < 16; ++q) EXPECT_EQ(c.levelTable(q), want[q]) << "level " << q;

    // The first three ask for level 0 at growing distance. 200 m is past L0's 160 m, so L3 answers
    // with column 200 / 80 = 2. 500 m is past L3's 320 m, so L5 answers with column and row 500 /
    // 320 = 1.
    BlockRequest r[6] = {request(30, 30, 0),   request(200, 50, 0), request(500, 500, 0),
                         request(200, 50, 6),  request(30, 30, -1), request(30, 30, 16)};
    // The call returns 0 although three of the six requests get no block: a position or level
    // without data shows up as a null pointer, not as an error.
    ASSERT_EQ(streamGetBlocksData(4, 6, r, true), 0) << streamGetLastError();
    const std::string fine = labelledBlock(0, 0, 0, 24), coarser = labelledBlock(3, 2, 0, 24),
                      coarsest = labelledBlock(5, 1, 1, 24);
    ASSERT_NE(r[0].block, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(r[0].block), 24), fine);
    // The quality field is an output too: it comes back as the quality of the layer that delivered
    // the block, so a caller can see that it got a coarser one.
    EXPECT_EQ(r[0].quality, 0);
    ASSERT_NE(r[1].block, nullptr) << "outside the finest layer: the next coarser one";
    EXPECT_EQ(std::string(static_cast<const char*>(r[1].block), 24), coarser);
    EXPECT_EQ(r[1].quality, 3);
    ASSERT_NE(r[2].block, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(r[2].block), 24), coarsest);
    EXPECT_EQ(r[2].quality, 5);
    EXPECT_EQ(r[3].block, nullptr) << "a level above every layer";
    EXPECT_EQ(r[4].block, nullptr) << "a level below 0";
    EXPECT_EQ(r[5].block, nullptr) << "a level past the table";
    // Without a block the requested level is left as it was.
    EXPECT_EQ(r[5].quality, 16);
}

TEST_F(StreamChannelTest, PredictionListsColumnByColumnAndSettingsOverrideLevels) {
    CtmFile f;
    f.bands = {band(4, 10.0f, {gridLayer("L", 0, 10, 10, 4, 4, 8)})};
    open(f,
         "[Tile Channel]\r\nPrediction Quality3=4,2\r\nPrediction Quality4=NULL\r\nPrediction Quality5=7 8\r\n"
         "Prediction Quality6=-2,-1\r\nPrediction Quality7=,5\r\n");
    BlockPredictor p(*ctm().channel(4), 2, 1, false, "NavAids Channel");
    PivotRecord s;
    uint64_t keys[200];
    ASSERT_EQ(p.listBlocks(s, 0, keys, 200), 9);
    // The row runs fastest: key 5 is column 5 / 3 = 1, row 5 % 3 = 2.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(keys[i], BlockKey::make(i / 3, i % 3, 0)) << i;
    EXPECT_EQ(p.listBlocks(s, 0, keys, 4), 4) << "at most the capacity";

    // The file has only band 4, yet channel 3 still has a predictor with its settings applied.
    const BlockPredictor& tile = *ctm().channel(3)->predictor();
    EXPECT_EQ(tile.range(3), 4);
    EXPECT_EQ(tile.threshold(3), 2);
    // The built-in values double with each level: the range is 50000 << level and the threshold
    // 20000 << level, so level 4 starts at 800000.
    EXPECT_EQ(tile.range(4), 50000 << 4) << "NULL changes nothing";
    EXPECT_EQ(tile.range(5), 50000 << 5) << "no comma changes nothing";
    EXPECT_EQ(tile.threshold(5), 20000 << 5);
    EXPECT_EQ(tile.range(6), 50000 << 6) << "a range below -1 is kept";
    EXPECT_EQ(tile.threshold(6), 20000 << 6) << "a negative threshold is kept";
    // An empty part before the comma reads as 0 and does replace the default, unlike a value with
    // no comma at all.
    EXPECT_EQ(tile.range(7), 0);
    EXPECT_EQ(tile.threshold(7), 5);
    EXPECT_EQ(ctm().channel(1)->predictor()->range(0), 6) << "elevations stream";
}

TEST_F(StreamChannelTest, PivotUpdatesQueueKeysAndRequeueOnlyPastTheThreshold) {
    CtmFile f;
    // Blocks are 4 units of 10 m, so 40 m wide, and the grid of ten columns spans 400 m.
    f.bands = {band(4, 10.0f, {gridLayer("L", 0, 10, 10, 4, 4, 8)})};
    // Navaid ranges are scaled: base samples of 10 m (4: one block) and a threshold in metres.
    open(f, "[NavAids Channel]\r\nPrediction Quality0=4,50\r\n");
    holdReadingThread();
    int id = -1;
    ASSERT_EQ(streamCreatePivot(id, 0), 0);
    BlockRequest r = request(0, 0, 0);
    ASSERT_EQ(streamGetBlocksData(4, 1, &r, false), 0);  // the frame asks for level 0
    PivotRecord p;
    p.pivotID = id;
    p.x = 220, p.z = 220;  // block (5, 5): 3 x 3 keys
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0) << streamGetLastError();
    EXPECT_EQ(ctm().getPendingCount(), 9);
    p.x = 260;  // 40 m east, under the threshold: no change
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0);
    EXPECT_EQ(ctm().getPendingCount(), 9);
    // The distance is now 210 m from x = 220, where the keys were last queued. Column 0 has no
    // neighbour to the west, so two columns remain, with rows 4 to 6 as before.
    p.x = 10;  // columns 0 and 1: 2 x 3 keys replace the 9
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0);
    EXPECT_EQ(ctm().getPendingCount(), 6);
    p.channelMask = 1 << 1;  // not this channel
    p.x = 390;
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0);
    EXPECT_EQ(ctm().getPendingCount(), 6);
    // Only one pivot was created, so 3 names none, and the call fails with 1.
    p.pivotID = 3;
    EXPECT_EQ(streamUpdatePivots(&p, 1), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "updatePivots failed - invalid pivot ID"));
}

TEST_F(StreamChannelTest, PendingLoadWeighsTileKeys) {
    CtmFile f;
    f.bands = {band(4, 10.0f, {gridLayer("L", 0, 2, 2, 4, 4, 8)})};
    open(f);
    holdReadingThread();
    int id = -1;
    ASSERT_EQ(streamCreatePivot(id, 0), 0);
    {
        // The counts are written straight into the pivot's table, with no keys behind them. The
        // inner scope releases the queue's lock before the load is asked for.
        std::lock_guard<std::recursive_mutex> lock(ctm().lock());
        CTMQueue::PivotTable& t = ctm().queue().table(0);
        t.channels[3].levels[2].count = 6;
        t.channels[3].levels[9].count = 4;
        t.channels[0].levels[0].count = 20;
        t.channels[5].levels[0].count = 50;  // cities weigh nothing
    }
    int load = 0;
    ASSERT_EQ(streamGetPendingLoad(load), 0);
    // The 50 keys of channel 5 add nothing, so the whole figure comes from the 30 keys of channels
    // 0 and 3.
    EXPECT_EQ(load, 3020);
}

TEST_F(StreamChannelTest, CacheSizesComeFromTheSettingsFile) {
    CtmFile f;
    f.bands = {band(1, 10.0f, {gridLayer("E", 0, 2, 2, 4, 16, 40)}), band(3, 10.0f, {gridLayer("T", 0, 1, 1, 4, 4, 8)}),
               band(5, 10.0f, {gridLayer("C", 0, 1, 1, 4, 4, 300)})};
    // The blocks themselves have 40 bytes. The slot size must follow this larger figure, while
    // band 5, which sets none, gets the 300 bytes of its block.
    f.bands[0].largestBlock = 2640;
    // Section and key names are found whatever their case: the second section is written in small
    // letters and still takes effect.
    open(f, "[DEM Channel]\r\nCache=20\r\n[cities channel]\r\ncache=3\r\n");
    Cache& e = dem(1).cache();
    EXPECT_EQ(e.slotCount(), 20);
    EXPECT_EQ(e.slotSize(), 2640) << "the band's largest block";
    EXPECT_EQ(e.newLife(), 2);
    EXPECT_EQ(e.hitLife(), 2);
    EXPECT_EQ(dem(3).cache().slotCount(), 4) << "default";
    EXPECT_EQ(dem(5).cache().slotCount(), 3);
    EXPECT_EQ(dem(5).cache().slotSize(), 300);
    EXPECT_EQ(dem(4).cache().slotCount(), 0) << "no data, no slots";
    EXPECT_EQ(streamEnableFallback(1, true), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/Channel",
                              "enable fallback failed - channel has no fallack"));
    EXPECT_EQ(streamEnableFallback(1, false), 0);
}

TEST_F(StreamChannelTest, ASlotAPivotStillWantsIsNotTaken) {
    CtmFile f;
    f.bands = {band(4, 10.0f, {gridLayer("L", 0, 3, 1, 4, 4, 8)})};
    // Two slots for three blocks force a replacement, and a range of 0 limits the pivot's wish to
    // the block it stands in.
    open(f, "[NavAids Channel]\r\nCache=2\r\nPrediction Quality0=0,1\r\n");
    holdReadingThread();
    int id = -1;
    ASSERT_EQ(streamCreatePivot(id, 0), 0);
    BlockRequest r[2] = {request(10, 10, 0), request(50, 10, 0)};  // blocks 0 and 1
    ASSERT_EQ(streamGetBlocksData(4, 2, r, true), 0);
    PivotRecord p;
    p.pivotID = id;
    p.x = 10, p.z = 10;  // wants block 0 only
    ASSERT_EQ(streamUpdatePivots(&p, 1), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(streamEndFrame(), 0);  // past every stamp
    Cache& c = dem(4).cache();
    ASSERT_EQ(c.lastSlot(), 1);
    // Column 90 / 40 = 2 is in neither slot, so one of the two must give way.
    BlockRequest third = request(90, 10, 0);
    ASSERT_EQ(streamGetBlocksData(4, 1, &third, true), 0);
    ASSERT_NE(third.block, nullptr);
    EXPECT_GE(c.slotOf(BlockKey::make(0, 0, 0)), 0) << "the pivot's block stays";
    EXPECT_EQ(c.slotOf(BlockKey::make(1, 0, 0)), -1);
}

TEST_F(StreamChannelTest, AnLzoBlockTooLargeForItsSlotLeavesNoKey) {
    const std::string plain(32 + 400, '\0');  // 16 offsets of 0: one sub-block of 400 bytes
    std::string packed(LzoDecoder::compressBound(plain.size()), '\0');
    size_t n = 0;
    ASSERT_TRUE(LzoDecoder::compress(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                                     reinterpret_cast<uint8_t*>(packed.data()), n));
    // The buffer was sized for the worst case; cut to n, it holds the packed bytes alone.
    packed.resize(n);
    // The unpacked block has 432 bytes: it fills the first slot size exactly and overruns the
    // second.
    for (int slot : {432, 300}) {
        // The second pass opens another database, so the stream of the first is closed beforehand.
        theStream().shutdown();
        CtmFile f;
        CtmLayer l = gridLayer("E", 0, 1, 1, 4, 16, 0);
        l.blocks = {packed};
        f.bands = {band(1, 10.0f, {l})};
        f.bands[0].compression = 1;
        f.bands[0].largestBlock = slot;
        open(f);
        // The block is 160 m wide with 4 x 4 parts of 40 m: 150 m is column 3, row 3, so 3 * 4 + 3
        // = 15.
        BlockRequest r = request(150, 150, 0);  // sub-block 15, the only one
        if (slot == 432) {
            ASSERT_EQ(streamGetBlocksData(1, 1, &r, true), 0) << streamGetLastError();
            EXPECT_NE(r.block, nullptr) << "the block fits its slot";
            continue;
        }
        EXPECT_EQ(streamGetBlocksData(1, 1, &r, true), 1);
        EXPECT_TRUE(
            hasStreamText(streamGetLastError(), "TerrainStream/inlines/DEMprepAction", "LZO decompression error"));
        // A key left behind would let a later request find the slot and take a block that was
        // never unpacked.
        EXPECT_EQ(dem(1).cache().slotOf(BlockKey::make(0, 0, 0)), -1);
    }
}

TEST_F(StreamChannelTest, AReplacedTileBlockFreesItsIndex) {
    CtmFile f;
    CtmLayer l = gridLayer("T", 0, 2, 1, 1, 1, 0);
    l.blocks = {emptyTileBlock('a'), emptyTileBlock('b')};
    f.bands = {band(3, 1000.0f, {l})};
    // With a single slot the second block has to replace the first. Blocks are 1000 m wide, so x =
    // 500 and x = 1500 fall in different ones.
    open(f, "[Tile Channel]\r\nCache=1\r\n");
    DEMChannel& tiles = dem(3);
    BlockRequest a = request(500, 500, 0);
    ASSERT_EQ(streamGetBlocksData(3, 1, &a, true), 0) << streamGetLastError();
    // For tiles the request's pointer leads to an index built over the block, with the raw bytes
    // behind base. It lives only as long as the slot's content, so ta must not be read after the
    // second request.
    const TileIndex* ta = static_cast<const TileIndex*>(a.block);
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(ta->base[5], 'a');
    EXPECT_EQ(tiles.action().liveTileIndexes(), 1);
    BlockRequest b = request(1500, 500, 0);
    ASSERT_EQ(streamGetBlocksData(3, 1, &b, true), 0) << streamGetLastError();
    const TileIndex* tb = static_cast<const TileIndex*>(b.block);
    ASSERT_NE(tb, nullptr);
    EXPECT_EQ(tb->base[5], 'b');
    EXPECT_EQ(tiles.action().liveTileIndexes(), 1) << "block a's index went with its slot";
    tiles.cache().free();
    EXPECT_EQ(tiles.action().liveTileIndexes(), 0);
}

// Ground images and map in one database, 2-byte pixels: 32,768-byte textures.
CtmFile imagesAndMap() {
    CtmFile f;
    // The 100 bytes a block are no real picture: only counts and sizes are tested here.
    f.bands = {band(0, 8.0f, {gridLayer("I", 5, 2, 2, 128, 128 << 5, 100)}),
               band(2, 8.0f, {gridLayer("M", 5, 1, 1, 128, 128 << 5, 100)})};
    return f;
}

TEST_F(StreamChannelTest, TheTextureBudgetSplitsVideoMemoryOrSharesOnePool) {
    open(imagesAndMap(), "", 8388608);
    auto& images = *static_cast<ImageChannel*>(ctm().channel(0));
    auto& map = *static_cast<ImageChannel*>(ctm().channel(2));
    ASSERT_EQ(images.textureBytes(), 32768);
    EXPECT_EQ(images.decodedCount(), 150) << "at open the settings' counts replace the split";
    EXPECT_EQ(images.compressedCache().slotCount(), 350);
    struct Case {
        int bytes;
        bool shared;
        int images, map, pool;
    };
    // Dividing by 32,768 gives 256, 160 and 128 textures. The first two are split about 70 to 30,
    // the map taking the rest: 179 + 77 and 112 + 48. With 128 both channels draw on one pool of
    // that size, and the images' own count is back at the 150 seen after opening.
    const Case cases[] = {{8388608, false, 179, 77, 0}, {5242880, false, 112, 48, 0}, {4194304, true, 150, 36, 128}};
    for (const Case& c : cases) {
        ASSERT_EQ(streamSetTextureMemory(c.bytes), 0);
        EXPECT_EQ(images.useSharedPool(), c.shared) << c.bytes;
        EXPECT_EQ(map.useSharedPool(), c.shared) << c.bytes;
        EXPECT_EQ(images.decodedCount(), c.images) << c.bytes;
        EXPECT_EQ(map.decodedCount(), c.map) << c.bytes;
        EXPECT_EQ(ctm().textureCache().initialised(), c.shared);
        EXPECT_EQ(ctm().textureCache().entryCount(), c.pool) << c.bytes;
    }
    // These hold because the last case left the shared pool set up; reordering the cases would
    // break them.
    EXPECT_EQ(ctm().textureCache().scale(), 8.0f);
    EXPECT_EQ(ctm().textureCache().d(), 128);
    ASSERT_EQ(streamSetTextureMemory(0), 0);
    EXPECT_TRUE(ctm().textureCache().systemMemory()) << "no texture fits: system-memory textures";
    EXPECT_EQ(ctm().textureCache().entryCount(), VMemCache::kSystemTextures);
}

}  // namespace
