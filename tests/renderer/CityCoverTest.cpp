// City cover: city blocks held to their bytes, the cities grown around plain centres, the
// listed elements under their headers, the fixed block window, and the emulation switch.
#include <cmath>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLCCover.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"
#include "platform/le.h"

namespace {

// Level ground at height 20 with the normal (0, 0, 1), so every height the cover takes from the
// terrain is known beforehand. Outputs passed as null are skipped.
class FlatCityGround : public CLTerrain {
public:
    bool getHeight(float, float, float* h, float* na, float* nb, float* nc) override {
        if (h) *h = 20;
        if (na) *na = 0;
        if (nb) *nb = 0;
        if (nc) *nc = 1;
        return true;
    }
};

// Builds the bytes that parseCityBlock reads: a 4-byte count, then 12 bytes a record. The count is
// passed apart from the records so that a case can declare more than it holds, or a negative
// number.
std::string cityBlock(int32_t count, const std::vector<CityRecord>& records) {
    std::string b;
    plat::le::put32(b, uint32_t(count));
    for (const CityRecord& r : records) {
        plat::le::putF32(b, r.x);
        plat::le::putF32(b, r.z);
        plat::le::put16(b, uint16_t(r.value));
        b += char(r.flags);
        // Fills the record up to 12 bytes: 4 + 4 + 2 + 1 + 1.
        b += char(0);
    }
    return b;
}

TEST(CityBlockTest, RecordCountsAreHeldToTheBytesThere) {
    // The fields are x, z, value and flags. Only the middle record carries 0x80, the flag that
    // header() is checked against below.
    const std::vector<CityRecord> three = {{1, 2, 300, 0}, {3, 4, 500, 0x80}, {0, 0, 1, 0}};
    const struct {
        const char* what;
        std::string bytes;
        bool whole;
        size_t records;
    } table[] = {
        {"three of three", cityBlock(3, three), true, 3},
        {"five declared, three held", cityBlock(5, three), false, 3},
        {"a negative count", cityBlock(-2, three), false, 0},
        {"a cut record", cityBlock(3, three).substr(0, 4 + 12 * 2 + 5), false, 2},
        {"no count", "ab", false, 0},
    };
    for (const auto& c : table) {
        std::vector<CityRecord> out;
        // The result tells whether the block was whole; the complete records are delivered even
        // when it is false. The cut case has 4 + 24 + 5 = 33 bytes: two records fit and the 5
        // bytes left over give none.
        EXPECT_EQ(parseCityBlock(reinterpret_cast<const uint8_t*>(c.bytes.data()), int(c.bytes.size()), out), c.whole)
            << c.what;
        EXPECT_EQ(out.size(), c.records) << c.what;
    }
    std::vector<CityRecord> out;
    const std::string b = cityBlock(3, three);
    parseCityBlock(reinterpret_cast<const uint8_t*>(b.data()), int(b.size()), out);
    EXPECT_FLOAT_EQ(out[1].z, 4);
    EXPECT_EQ(out[1].value, 500);
    EXPECT_TRUE(out[1].header());
}

class CityCoverTest : public RendererTest {
protected:
    // Models and cover.ini must be on disk before a test constructs its CLCCover, which takes the
    // path of the ini file.
    void SetUp() override {
        RendererTest::SetUp();
        CLDevice::profile.systemMemoryMB = 64;
        plat::fs::makeDirs(path("models/CoverElements/CityElements"));
        ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n[Cheat]\r\nKatmamamya=1\r\n"));
        std::vector<p3dgen::Model> list;
        std::string error;
        ASSERT_TRUE(p3dgen::parseDescription("model CoverElements/CityElements/Block1.P3D\nobject Block1\nbox 0 6 0 20 12 20\n"
                                             "model CoverElements/CityElements/Tower1.P3D\nobject Tower1\nbox 0 20 0 10 40 10\n",
                                             list, error))
            << error;
        for (const p3dgen::Model& m : list)
            for (const std::string& p : m.paths) write("models/" + p, p3dgen::writeText(m));
        // Element 1 names a model that is not written above, so the list has a gap between two
        // usable entries.
        write("cover.ini", "[Render]\r\nNumber3DElements=3\r\nCCoverElement0=Block1\r\nCCoverElement1=Missing\r\n"
                           "CCoverElement2=Tower1\r\n");
        camera.setViewportRect(0, 0, 640, 480);
        camera.setFieldOfView(1.5f);
        camera.setFarDistance(30000);
        // Pitch 90 looks straight down from 3000 above (1000, 1000), which keeps the elements
        // listed near that point in view.
        camera.setCameraPose(1000, 1000, 3000, 90, 0, 0);
        camera.updateViewportValues();
    }
    CLDeviceCamera camera;
    FlatCityGround ground;
    const float offset[2] = {0, 0};
};

TEST_F(CityCoverTest, ACityOfSize1000GrowsTwelveElementsOnThreeRays) {
    CLCCover c(2, api->objectsLayer()->clumps(), path("cover.ini"));
    ASSERT_EQ(c.elementCount(), 3);  // the missing model keeps its place
    const CityNode city = c.growCity(1000, 2000, 1000, ground);
    ASSERT_EQ(city.elements.size(), 12u);
    EXPECT_FLOAT_EQ(city.height, 20);
    for (size_t k = 0; k < 12; ++k) {
        const float d = std::hypot(city.elements[k].x - 1000, city.elements[k].z - 2000);
        // Elements come ray by ray, four to a ray and 200 apart: k = 5 is the second on the second
        // ray, at 200 * (5 % 4 + 1) = 400.
        EXPECT_NEAR(d, 200.0f * float(k % 4 + 1), 0.05f) << k;
        EXPECT_FLOAT_EQ(city.elements[k].height, 20);
    }
    EXPECT_EQ(c.growCity(0, 0, 100, ground).elements.size(), 0u);  // 0.5 rounds to the even 0
}

TEST_F(CityCoverTest, ListedCitiesDrawTheirElementsAndAPositionedCountRecordIsWrongData) {
    CLCCover c(1, api->objectsLayer()->clumps(), path("cover.ini"));
    // The window of the fixed grid origin; without a stream every request fails and is logged.
    c.update(ground);
    EXPECT_EQ(c.windowColumn(), 35);
    EXPECT_EQ(c.windowRow(), 17);
    // Requests are counted even though they fail, and the second update shows that failed blocks
    // are not asked for again while the window stays.
    EXPECT_EQ(c.blockRequests(), 4);
    c.update(ground);
    EXPECT_EQ(c.blockRequests(), 4);  // the window did not move

    // Records are put straight into block 0. The one after a header holds the count in its value
    // and must stand at 0, 0; here it stands at 5, 5, so neither of the two elements behind it is
    // drawn.
    c.setRecords(0, {{900, 900, 300, 0x80}, {5, 5, 2, 0}, {950, 950, 0, 0}, {1050, 1050, 0, 0}});
    // The log's length so far is where the search below starts, so an earlier message can't
    // satisfy it.
    const std::string before = read("error.c");
    c.draw(camera, ground, offset);
    EXPECT_EQ(c.elementsDrawn(), 0);
    EXPECT_NE(read("error.c").find("ERROR: Wrong City Data", before.size()), std::string::npos);
    // A proper count record; a count beyond the records there draws only those.
    c.setRecords(0, {{900, 900, 300, 0x80}, {0, 0, 2, 0}, {950, 950, 0, 0}, {1050, 1050, 0, 0},
                     {1000, 1000, 300, 0x80}, {0, 0, 40, 0}, {1000, 1100, 0, 0}});
    c.draw(camera, ground, offset);
    // Two elements under the first header and one under the second, whose count claims 40.
    EXPECT_EQ(c.elementsDrawn(), 3);
    // Cover detail 0 draws nothing.
    theRenderOptions.coverDetailLevel = 0;
    // The records are still those that drew three elements, so the zero comes from the detail
    // level alone.
    c.draw(camera, ground, offset);
    EXPECT_EQ(c.elementsDrawn(), 0);
}

TEST_F(CityCoverTest, WithAnEmulationFileNoBlockIsRequested) {
    // The section is added before the cover is constructed, because emulation() is expected to
    // hold right afterwards.
    write("cover.ini", read("cover.ini") + "[Stream]\r\nEmulationLCitiesFile=Cities.dat\r\n");
    CLCCover c(3, api->objectsLayer()->clumps(), path("cover.ini"));
    EXPECT_TRUE(c.emulation());
    c.update(ground);
    EXPECT_EQ(c.blockRequests(), 0);
    EXPECT_TRUE(c.records(0).empty());
}

}  // namespace
