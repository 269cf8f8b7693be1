// The flat API over the global stream object: results, last error, argument checks, channel
// queries and pivots.
#include <gtest/gtest.h>

#include <functional>

#include "TerrainStream/CTM.h"
#include "TerrainStream/StreamException.h"
#include "TerrainStreamTestSupport.h"

namespace {

// The last error is the library's own global: only before the program's first test, whichever
// runs first, is it known to be empty.
class EmptyLastErrorAtStart : public ::testing::Environment {
    // googletest sets up its environments before the first fixture, so no test has yet made a call
    // that could leave an error text.
    void SetUp() override { EXPECT_STREQ(streamGetLastError(), ""); }
};
::testing::Environment* const emptyLastErrorAtStart = ::testing::AddGlobalTestEnvironment(new EmptyLastErrorAtStart);

// The fixture's SetUp only writes the files. Each test initialises the stream itself, mostly
// through openT, so that some can look at the state before init or change the database list first.
class StreamApiTest : public StreamTest {
protected:
    // One database "T" whose elevation band has a coarse layer 0..100 x 0..60 samples at 25 m
    // and a fine layer over its lower-left quarter.
    void SetUp() override {
        StreamTest::SetUp();
        CtmFile f;
        CtmBand b;
        b.index = 1;
        b.resolution = 25.0f;
        // Sizes follow from blocks times units: 5 x 20 by 3 x 20 gives 100 x 60 samples, at 25 m
        // 2500 x 1500 m. The fine layer's 5 x 8 by 3 x 8 gives 40 x 24 samples, 1000 x 600 m. The
        // second arguments, 6 and 2, are the qualities that the channel queries report.
        CtmLayer coarse = makeLayer("coarse", 6, 5, 3, 5, 1, 40);  // 5 x 3 blocks of 20 units
        CtmLayer fine = makeLayer("fine", 2, 5, 3, 2, 1, 40);      // 5 x 3 blocks of 8 units
        b.layers = {fine, coarse};
        f.bands = {b};
        dir_.file("t.ctm", ctmBytes(f));
        // T and U share one data file: the second name is there for the listing and for opening
        // another database by name.
        writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n[CTM1]\nName=U\nFile0=t.ctm\n");
    }
    void openT() {
        ASSERT_EQ(initLocal(), 0) << streamGetLastError();
        ASSERT_EQ(streamOpenCTM("T"), 0) << streamGetLastError();
    }
};

TEST_F(StreamApiTest, FailuresReturnOneAndKeepTheirTextUntilTheNextFailure) {
    // The text may be left from an earlier test, so it is compared with itself after the
    // successful calls instead of with an empty string.
    const std::string before = streamGetLastError();
    openT();
    EXPECT_EQ(streamGetLastError(), before);
    int quality = -5;
    EXPECT_EQ(streamGetChannelMaxQuality(7, 0, 0, quality), 1);
    // This query writes its result even when it fails: quality goes from -5 to 3. The base
    // resolution query below leaves its argument at 7 on failure, so only the return value tells
    // whether a result counts.
    EXPECT_EQ(quality, 3);
    const std::string text = streamGetLastError();
    EXPECT_TRUE(hasStreamText(text, "TerrainStream/inlines/CTM", "getChannelMaxQuality failed - invalid channelID"));
    EXPECT_EQ(streamGetChannelMaxQuality(1, 10, 10, quality), 0);
    // Success does not clear the last error. A caller that tested the text instead of the return
    // value would take this good call for a failed one.
    EXPECT_EQ(streamGetLastError(), text);

    float metres = 7.0f;
    EXPECT_EQ(streamGetChannelBaseResolution(0, metres), 1);  // the database has no images
    EXPECT_EQ(metres, 7.0f);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/inlines/CTM",
                              "getChannelBaseResolution failed - invalid channelID"));
    int w = 1, h = 1;
    EXPECT_EQ(streamGetChannelDimensions(-1, w, h), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/inlines/CTM",
                              "getChannelDimensions failed - invalid channelID"));
}

TEST_F(StreamApiTest, ArgumentListsAreCheckedCountFirst) {
    openT();
    struct Case {
        std::function<int()> call;
        const char* message;
    };
    PivotRecord pivot;
    BlockRequest request;
    // The first and third calls are wrong twice, with a negative count and a null list, and must
    // report the count. With a count of 0 the null list is still refused, although it has no entry
    // to read.
    const Case cases[] = {
        {[] { return streamUpdatePivots(nullptr, -1); }, "updatePivots failed - number of pivots < 0"},
        {[] { return streamUpdatePivots(nullptr, 0); }, "updatePivots failed - pivot list is NULL"},
        {[] { return streamGetBlocksData(1, -1, nullptr, false); }, "getBlocksData failed - number of blocks < 0"},
        {[] { return streamGetBlocksData(1, 0, nullptr, false); }, "getBlocksData failed - block requests list is NULL"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), 1);
        EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/Stream", c.message));
    }
    // A count of 0 with a real list is accepted and does nothing with the pivot, whose ID has not
    // been created. The same list with a count of 1 then fails on ID 3.
    EXPECT_EQ(streamUpdatePivots(&pivot, 0), 0);
    pivot.pivotID = 3;
    EXPECT_EQ(streamUpdatePivots(&pivot, 1), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "updatePivots failed - invalid pivot ID"));
    EXPECT_EQ(streamGetBlocksData(7, 1, &request, false), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "getBlocksData failed - invalid channelID"));
    EXPECT_EQ(streamGetBlocksData(2, 1, &request, false), 1) << "a channel without data";
    EXPECT_EQ(streamEnableFallback(9, true), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "enableFallback failed - invalid channelID"));
}

TEST_F(StreamApiTest, ChannelQueriesAnswerFromTheLayers) {
    openT();
    EXPECT_TRUE(streamIsChannelOpen(1));
    EXPECT_FALSE(streamIsChannelOpen(0));
    // Numbers outside the channel range simply answer false here, while the other queries treat
    // them as errors.
    EXPECT_FALSE(streamIsChannelOpen(-1));
    EXPECT_FALSE(streamIsChannelOpen(7));
    int w = 0, h = 0;
    ASSERT_EQ(streamGetChannelDimensions(1, w, h), 0);
    EXPECT_EQ(w, 2500);  // coarsest layer 0..100 samples at 25 m
    EXPECT_EQ(h, 1500);
    float res = 0;
    ASSERT_EQ(streamGetChannelBaseResolution(1, res), 0);
    EXPECT_EQ(res, 25.0f);
    // Lower numbers are finer, so the lowest quality is the larger one, 6, and the highest is 2.
    int lo = 0, hi = 0;
    ASSERT_EQ(streamGetChannelLowestQuality(1, lo), 0);
    ASSERT_EQ(streamGetChannelHighestQuality(1, hi), 0);
    EXPECT_EQ(lo, 6);
    EXPECT_EQ(hi, 2);
    int q = -1;
    // Positions are in metres: sample 10 lies at 250 m, inside the fine layer's 1000 x 600 m.
    // Sample 70 lies at 1750 m, past the fine layer but within the coarse 2500 m, and sample 170
    // at 4250 m is beyond both, which still returns success.
    ASSERT_EQ(streamGetChannelMaxQuality(1, 10.0f * 25, 10.0f * 25, q), 0);
    EXPECT_EQ(q, 2) << "inside the fine layer";
    ASSERT_EQ(streamGetChannelMaxQuality(1, 70.0f * 25, 10.0f * 25, q), 0);
    EXPECT_EQ(q, 6) << "only the coarse layer";
    ASSERT_EQ(streamGetChannelMaxQuality(1, 170.0f * 25, 10.0f * 25, q), 0);
    EXPECT_EQ(q, 0) << "outside every layer";
}

TEST_F(StreamApiTest, InitListsAndShutdownFollowTheirStates) {
    EXPECT_EQ(streamShutdown(), 0) << "not initialised: nothing to do";
    EXPECT_EQ(streamBeginFrame(), 0);
    openT();
    EXPECT_EQ(initLocal(), 0) << "a second init changes nothing";
    std::string name = "x";
    EXPECT_EQ(streamGetNextCTMName(name), 0);
    EXPECT_EQ(name, "T");
    EXPECT_EQ(streamGetNextCTMName(name), 0);
    EXPECT_EQ(name, "U");
    // Past the end of the list the call keeps succeeding with an empty name and does not wrap
    // round to T, so a caller's loop has to end on the empty name.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(streamGetNextCTMName(name), 0);
        EXPECT_EQ(name, "");
    }
    EXPECT_EQ(streamOpenCTM("U"), 0);
    EXPECT_EQ(streamOpenCTM("V"), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/Reader", "openCTM failed - ctm not found"));
    EXPECT_EQ(streamEndFrame(), 0);
    // The frame begun before init left no count behind, and the failed open of V still leaves a
    // database object to ask: one ended frame gives 1.
    EXPECT_EQ(theStream().ctm()->frameCounter(), 1);
    EXPECT_EQ(streamShutdown(), 0);
    EXPECT_FALSE(theStream().initialised());
    EXPECT_EQ(initLocal(), 0);
    EXPECT_EQ(streamGetNextCTMName(name), 0);
    EXPECT_EQ(name, "T") << "a new init reads the list anew";
}

TEST_F(StreamApiTest, InitFailsWithoutADatabaseAndCanBeRetried) {
    std::filesystem::remove(dir_.path("CTM_DB.ini"));
    // The list has just been deleted from disk; the ini cache must be emptied after that, or init
    // could still be served the old entries.
    plat::ini::clearCache();
    EXPECT_EQ(initLocal(), 1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/Reader", "init failed - no CTM available"));
    EXPECT_FALSE(theStream().initialised());
    writeDatabaseList("[CTM0]\nName=T\nFile0=t.ctm\n");
    EXPECT_EQ(initLocal(), 0);
}

TEST_F(StreamApiTest, SettingsPathsFollowTheDirectory) {
    streamSetIniPath("C:\\Some Dir\\");
    EXPECT_EQ(streamSettingsDirectory(), "C:\\Some Dir\\");
    EXPECT_EQ(streamIniPath(), "C:\\Some Dir\\.\\stream.ini");
    // No length limit: a directory longer than 247 characters is kept whole.
    const std::string deep = std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
    // The three parts and their two slashes make 302 characters, so the path is past 247 whatever
    // the length of the root.
    const std::string longDir = dir_.root() + "/" + deep + "/";
    dir_.file(deep + "/CTM_DB.ini", "[CTM0]\nName=Deep\nFile0=x\n");
    streamSetIniPath(longDir.c_str());
    // Init can succeed only if the whole path is used: a shortened one would not lead to the list
    // written above.
    ASSERT_EQ(initLocal(), 0) << streamGetLastError();
    std::string name;
    streamGetNextCTMName(name);
    EXPECT_EQ(name, "Deep");
}

TEST_F(StreamApiTest, PivotsAreHandedOutLowestFreeFirst) {
    openT();
    // All 16 pivots are taken in order, with the second argument running through 0, 1 and 2 to
    // show that it has no effect on the ID.
    for (int i = 0; i < 16; ++i) {
        int id = -1;
        ASSERT_EQ(streamCreatePivot(id, i % 3), 0);
        EXPECT_EQ(id, i);
    }
    int id = -1;
    EXPECT_EQ(streamCreatePivot(id, 0), 1);
    EXPECT_EQ(id, -1);
    EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "createPivot failed - too many pivots"));
    EXPECT_EQ(streamReleasePivot(5), 0);
    EXPECT_EQ(streamCreatePivot(id, 0), 0);
    // Pivot 5 is the only free one at this point, so its ID has to come back.
    EXPECT_EQ(id, 5);
    // These are the values just outside the valid IDs 0 to 15.
    for (int bad : {-1, 16}) {
        EXPECT_EQ(streamReleasePivot(bad), 1);
        EXPECT_TRUE(hasStreamText(streamGetLastError(), "TerrainStream/CTM", "releasePivot failed - invalid pivot ID"));
    }
    EXPECT_EQ(streamReleasePivot(7), 0);
    EXPECT_EQ(streamReleasePivot(7), 1) << "released twice";
}

TEST(TileGridOriginTest, HoldsItsFixedValues) {
    int32_t c, r, a[2], b[2];
    theTileGridOrigin.getOrigin(c, r);
    theTileGridOrigin.getCorners(a, b);
    EXPECT_EQ(c, 36);
    EXPECT_EQ(r, 18);
    // The bitwise or is 0 only if all four corner values are 0.
    EXPECT_EQ(a[0] | a[1] | b[0] | b[1], 0);
}

}  // namespace
