// Terrain cover: the settings and fields files, the groups' model cycles, instances built along
// the rays of a field on flat and steep ground, the 3 x 3 cells around the camera, and drawing.
#include <cmath>
#include <cstring>
#include <sstream>

#include "ModelWriter.h"
#include "Projects/Objects/OBJECTSLAYER/CLClumps.h"
#include "Projects/Objects/OBJECTSLAYER/CLDeviceCamera.h"
#include "Projects/Objects/OBJECTSLAYER/CLTCoverMgr.h"
#include "Projects/Objects/OBJECTSLAYER/ModelFrame.h"
#include "RendererTestSupport.h"
#include "platform/fs.h"
#include "platform/crt.h"
#include "platform/le.h"
#include "platform/video/recording.h"

namespace {

// Flat ground at height 10, or a slope whose up component is `up` west of `steepWestOf`.
class CoverGround : public CLTerrain {
public:
    // Only x decides the slope. The normal is kept at unit length: with an up component of 0.5 its
    // first component is sqrt(1 - 0.25), about 0.866. Null output pointers are allowed.
    bool getHeight(float x, float, float* h, float* na, float* nb, float* nc) override {
        ++queries;
        if (h) *h = 10.0f + lift;
        const float up = x < steepWestOf ? steepUp : 1.0f;
        if (na) *na = std::sqrt(1.0f - up * up);
        if (nb) *nb = 0;
        if (nc) *nc = up;
        return true;
    }
    // The default lies west of any x used here, so all the ground is flat; 1e30 makes all of it
    // steep.
    float steepWestOf = -1e30f;
    float steepUp = 0.5f;
    // Added to the base height of 10, to move the ground under instances that are already built.
    float lift = 0;
    int queries = 0;
};

// One record of the fields file, 11 bytes without padding: x and z as 4-byte floats, a 2-byte
// radius and a 1-byte group, the numbers little-endian. A remainder shorter than that is no
// record.
std::string fieldRecord(float x, float z, uint16_t radius, uint8_t group) {
    std::string r;
    plat::le::putF32(r, x);
    plat::le::putF32(r, z);
    plat::le::put16(r, radius);
    r += char(group);
    return r;
}

class CoverTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        plat::fs::makeDirs(path("models/Cover"));
        // The frames keep their geometry, which the cover copies to draw.
        CLDevice::profile.systemMemoryMB = 64;
        // The models folder must be named here, as the frames of the cover's types are looked up
        // below it.
        ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=models\r\n[Cheat]\r\nKatmamamya=1\r\n"));
        clumps = api->objectsLayer()->clumps();
        std::vector<p3dgen::Model> list;
        std::string error;
        // The order matters to the tests: the settings list these as types 0, 1 and 2, and the
        // group strings refer to them by those numbers.
        ASSERT_TRUE(p3dgen::parseDescription("model Cover/UL_Tree1.P3D\nobject UL_Tree1\ncolour 0.2 0.6 0.2\nbox 0 4 0 2 8 2\n"
                                             "model Cover/UL_Tree2.P3D\nobject UL_Tree2\ncolour 0.2 0.5 0.2\nbox 0 3 0 3 6 3\n"
                                             "model Cover/UL_House1.P3D\nobject UL_House1\ncolour 0.7 0.6 0.5\nbox 0 2 0 6 4 6\n",
                                             list, error))
            << error;
        for (const p3dgen::Model& m : list)
            for (const std::string& p : m.paths) write("models/" + p, p3dgen::writeText(m));
        write("CTM_DB.ini", "[CTM0]\r\nName=T\r\nTCoverIniFile=Cover\\T.ini\r\n");
    }
    // The extra lines land before [Ranges] and so belong to [Types], where the DensityN and GroupN
    // keys are read. The ranges give 10000 / 2000 = 5 and 6000 / 2000 = 3 whole blocks; the matrix
    // has one more each way, 6 columns and 4 rows.
    void settings(const std::string& extra) {
        write("models/Cover/T.ini", "[Types]\r\nTypeFileName0=UL_Tree1.P3D\r\nTypeFileName1=UL_Tree2.P3D\r\n"
                                    "TypeFileName2=UL_House1.P3D\r\n" + extra +
                                        "[Ranges]\r\nBlockDimension=2000\r\nXCoordMin=0\r\nXCoordMax=10000\r\n"
                                        "YCoordMin=0\r\nYCoordMax=6000\r\n[Files]\r\nFieldsDataFileName=T.fld\r\n");
    }
    void fields(const std::string& records) { write("models/Cover/T.fld", std::string("Terra-TCover2.0") + records); }
    // Groups are loaded before fields. A failed load marks the test as failed and shows the log,
    // but the manager is still returned, so callers go on with it.
    std::unique_ptr<CLTCoverMgr> load() {
        auto m = std::make_unique<CLTCoverMgr>(clumps, 0, path("CTM_DB.ini"), "models");
        EXPECT_TRUE(m->loadGroups()) << read("error.c");
        EXPECT_TRUE(m->loadFields()) << read("error.c");
        return m;
    }
    std::string log() const { return read("error.c"); }

    CLClumps* clumps = nullptr;
    CoverGround ground;
};

TEST_F(CoverTest, GroupsCycleBackwardsAndFieldsLandInTheirBlocks) {
    settings("Density0=20\r\nGroup0=0 7 1\r\nDensity1=0\r\nGroup1=2\r\n");
    // With blocks of 2000, (4100, 2100) and (4200, 2200) both fall in row 1, column 2, and (100,
    // 100) in row 0, column 0. An x of 12000 would be column 6, one past the last. Three of the
    // six whole records remain.
    fields(fieldRecord(100, 100, 300, 0) + fieldRecord(4100, 2100, 50, 1) + fieldRecord(4200, 2200, 60, 0) +
           fieldRecord(500, 500, 300, 16) +      // no such group
           fieldRecord(12000, 500, 300, 0) +     // east of the ranges
           fieldRecord(-3000, 500, 300, 0) + std::string(5, 'x'));  // a short last record
    auto m = load();
    EXPECT_EQ(m->typeCount(), 3);
    EXPECT_EQ(m->rows(), 4);
    EXPECT_EQ(m->cols(), 6);
    // "0 7 1" with three types: the 7 is the last type; the cycle runs 1, 2, 0.
    const std::vector<ModelFrame*> want = {m->type(1), m->type(2), m->type(0)};
    EXPECT_EQ(m->groupCycle(0), want);
    // A density of 0 is raised to 1 and the change is logged.
    EXPECT_EQ(m->groupDensity(1), 1);
    EXPECT_NE(log().find("Density1 of 0"), std::string::npos) << log();
    ASSERT_EQ(m->fields().size(), 3u);
    EXPECT_EQ(m->cell(0, 0).size(), 1u);
    // Newest first within a block.
    ASSERT_EQ(m->cell(1, 2).size(), 2u);
    // Radius 60 belongs to the later of the two records, which therefore heads the cell's list.
    EXPECT_EQ(m->fields()[size_t(m->cell(1, 2)[0])].radius, 60);
}

TEST_F(CoverTest, ABadSettingsOrFieldsFileFailsWithItsMessage) {
    const struct {
        const char* what;
        std::string extra, fieldsFile, message;
    } table[] = {
        {"wrong magic", "", "Terra-Tcover2.0", "ERROR: wrong magic key"},
        {"wrong version", "", "Terra-TCover1.0", "ERROR: wrong version"},
        {"no fields file", "", "", "ERROR: can't open TCover file: models\\Cover\\T.fld"},
    };
    // The rows have different messages, so text left in the log by an earlier row can't satisfy a
    // later one. An empty fieldsFile means no file at all, and the one left by the row before is
    // removed.
    for (const auto& c : table) {
        settings(c.extra);
        if (c.fieldsFile.empty()) std::filesystem::remove(path("models/Cover/T.fld"));
        else write("models/Cover/T.fld", c.fieldsFile);
        CLTCoverMgr m(clumps, 0, path("CTM_DB.ini"), "models");
        ASSERT_TRUE(m.loadGroups()) << c.what;
        EXPECT_FALSE(m.loadFields()) << c.what;
        EXPECT_NE(log().find(c.message), std::string::npos) << c.what << "\n" << log();
    }
    // The types alone are enough for loadGroups; the missing limits are noticed only when
    // loadFields sets up the block matrix, and XCoordMin is the first one reported.
    write("models/Cover/T.ini", "[Types]\r\nTypeFileName0=UL_Tree1.P3D\r\n[Ranges]\r\nBlockDimension=2000\r\n");
    CLTCoverMgr m(clumps, 0, path("CTM_DB.ini"), "models");
    EXPECT_TRUE(m.loadGroups());
    EXPECT_FALSE(m.loadFields());
    EXPECT_NE(log().find("initCoverBlockMatrix: Can't get XCoordMin from models\\Cover\\T.ini"), std::string::npos);
    // An empty fields file after its header: empty cells, success.
    settings("");
    fields("");
    EXPECT_EQ(load()->fields().size(), 0u);
}

TEST_F(CoverTest, AFieldTakesItsInstancesAlongThreeRaysOnFlatGroundOnly) {
    settings("Density0=20\r\nGroup0=0 1 2\r\n");
    fields(fieldRecord(1000, 1000, 300, 0));
    auto m = load();
    // The capacity follows the detail level: 45 instances at level 3 are 15 on each of the three
    // rays, and 15 at level 1 are 5 on each. On steep ground none is placed.
    const struct {
        int level;
        float steepWestOf;
        int count;
    } table[] = {{3, -1e30f, 45}, {1, -1e30f, 15}, {3, 1e30f, 0}};
    for (const auto& c : table) {
        theRenderOptions.coverDetailLevel = c.level;
        ground.steepWestOf = c.steepWestOf;
        // Drops the instances of the row before, so that the field is built again under the new
        // level and ground.
        m->releaseInstances();
        CoverField& f = m->field(0);
        m->buildField(f, ground);
        EXPECT_EQ(f.count, c.count) << c.level;
        EXPECT_EQ(f.instances.size(), size_t(c.count));
        EXPECT_FLOAT_EQ(f.height, 10.0f);
        for (const CoverInstance& i : f.instances) {
            // The extra hundredth allows for float rounding at the outer end of a ray.
            EXPECT_LE(std::hypot(i.x - 1000, i.z - 1000), 300.01f);
            EXPECT_FLOAT_EQ(i.y, 10.0f);
        }
        // The group's cycle: 2, 1, 0, 2, ...
        if (c.count >= 3) {
            EXPECT_EQ(f.instances[0].model, m->type(2));
            EXPECT_EQ(f.instances[1].model, m->type(1));
            EXPECT_EQ(f.instances[2].model, m->type(0));
        }
    }
    // The west half steep: fewer instances than the capacity, and none there.
    theRenderOptions.coverDetailLevel = 3;
    // The border runs through the field's centre at x = 1000, so only its eastern half can take
    // instances.
    ground.steepWestOf = 1000;
    m->releaseInstances();
    m->buildField(m->field(0), ground);
    EXPECT_GT(m->field(0).count, 0);
    EXPECT_LT(m->field(0).count, 45);
    for (const CoverInstance& i : m->field(0).instances) EXPECT_GE(i.x, 1000.0f);
}

TEST_F(CoverTest, MovingOneCellEastKeepsSixCellsAndBuildsThree) {
    settings("Density0=50\r\nGroup0=0\r\n");
    std::string records;
    // One field in the centre of each of the 3 x 5 blocks, so that a cell's first entry tells
    // whether that cell was built.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) records += fieldRecord(1000.0f + 2000.0f * c, 1000.0f + 2000.0f * r, 100, 0);
    fields(records);
    auto m = load();
    CLDeviceCamera camera;
    camera.setViewportRect(0, 0, 640, 480);
    camera.setFieldOfView(1.5f);
    camera.setFarDistance(30000);
    const float offset[2] = {0, 0};
    // The viewport values are recomputed after the pose and before update, so that the manager
    // sees the camera where it now is. Here 3000 / 2000 gives column 1 and 5000 / 2000 column 2.
    auto at = [&](float x) {
        camera.setCameraPose(x, 3000, 2500, 90, 0, 0);
        camera.updateViewportValues();
        m->update(camera, ground, offset);
    };
    auto built = [&](int row, int col) { return m->field(m->cell(row, col)[0]).built; };
    at(3000);  // cell (1, 1)
    EXPECT_EQ(m->currentRow(), 1);
    EXPECT_EQ(m->currentCol(), 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(built(r, c)) << r << "," << c;
    EXPECT_FALSE(built(1, 3));
    // The address of the instance array, compared after the move to show that the cell was left
    // alone.
    const CoverInstance* kept = m->field(m->cell(1, 2)[0]).instances.data();
    at(5000);  // cell (1, 2)
    // The neighbourhood moves from columns 0 to 2 to columns 1 to 3: column 0 is released, column
    // 3 is built.
    for (int r = 0; r < 3; ++r) {
        EXPECT_FALSE(built(r, 0)) << r;
        for (int c = 1; c < 4; ++c) EXPECT_TRUE(built(r, c)) << r << "," << c;
    }
    // A kept cell's instances are the same ones, not rebuilt.
    EXPECT_EQ(m->field(m->cell(1, 2)[0]).instances.data(), kept);

    // Drawing: every instance under the camera is in view and near; a lower ground rebuilds.
    m->draw(camera, ground, offset);
    EXPECT_GT(m->instancesDrawn(), 0);
    // The field was built at height 10. Draw finds the ground at 15 and rebuilds without a call to
    // update in between.
    ground.lift = 5;
    m->draw(camera, ground, offset);
    EXPECT_FLOAT_EQ(m->field(m->cell(1, 2)[0]).height, 15.0f);
}


// A manager that drew the frames before sends, for each frame, what a manager drawing that frame
// first sends: the fade of the far instances, the models' colour and the world origin are the
// frame's own, not those the instances were last sent with.
TEST_F(CoverTest, EachFrameSendsItsOwnFadeColourAndOrigin) {
    settings("Density0=20\r\nGroup0=0 1 2\r\n");
    fields(fieldRecord(3000, 3000, 300, 0) + fieldRecord(3400, 3200, 200, 0));
    plat::d3d::Device* dev = CLDevice::device();
    ASSERT_NE(dev, nullptr);
    plat::d3d::keepRecordedVertices(true);
    // Switches the recording of vertices off again however the test ends, also when an ASSERT
    // returns early.
    struct Off {
        ~Off() { plat::d3d::keepRecordedVertices(false); }
    } off_;
    CLDeviceCamera camera;
    camera.setViewportRect(0, 0, 640, 480);
    camera.setFieldOfView(1.5f);
    camera.setFarDistance(30000);
    // The second frame repeats the first. The next five change one input each: the height twice,
    // the colour, the origin, then the height back; the last restores colour and origin. A value
    // kept from an earlier frame would show up as a difference.
    const struct {
        float height;  // above 4000 m the instances fade
        uint32_t colour;
        float offset[2];
    } frames[] = {{2500, 0xFFFFFFFFu, {0, 0}},    {2500, 0xFFFFFFFFu, {0, 0}}, {4600, 0xFFFFFFFFu, {0, 0}},
                  {5200, 0xFFFFFFFFu, {0, 0}},    {5200, 0xFF406080u, {0, 0}}, {5200, 0xFF406080u, {30, -20}},
                  {2500, 0xFF406080u, {30, -20}}, {2500, 0xFFFFFFFFu, {0, 0}}};
    // Draws one frame and returns the vertices it sent. The record is cleared first so that
    // earlier frames don't count, and the camera moves by the same offset that update and draw
    // receive.
    auto drawn = [&](CLTCoverMgr& m, const auto& f) {
        theRenderOptions.groundColour = f.colour;
        camera.setCameraPose(3000 + f.offset[0], 3000 + f.offset[1], f.height, 90, 0, 0);
        camera.updateViewportValues();
        plat::d3d::clearRecorded();
        dev->beginScene();
        m.update(camera, ground, f.offset);
        m.draw(camera, ground, f.offset);
        dev->endScene();
        std::vector<plat::d3d::RecordedVertex> all;
        for (const auto& d : plat::d3d::recordedDraws()) all.insert(all.end(), d.begin(), d.end());
        return all;
    };
    // Compares bit by bit, with no tolerance. The size is checked first because memcmp reads a's
    // length from both.
    auto same = [](const std::vector<plat::d3d::RecordedVertex>& a, const std::vector<plat::d3d::RecordedVertex>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0;
    };
    // The instances' directions come from the random generator, so the same seed is set before
    // this load and before each fresh one. Without it the two managers would place their instances
    // differently.
    plat::crt::srand(5);
    auto kept = load();
    uint32_t alphas = 0;
    for (const auto& f : frames) {
        const std::vector<plat::d3d::RecordedVertex> again = drawn(*kept, f);
        plat::crt::srand(5);
        auto fresh = load();
        const std::vector<plat::d3d::RecordedVertex> first = drawn(*fresh, f);
        // Two empty frames would compare as equal, so at least one vertex is required.
        ASSERT_FALSE(first.empty()) << f.height;
        EXPECT_TRUE(same(again, first)) << f.height << " " << std::hex << f.colour << " " << f.offset[0];
        // Sets one bit for each alpha range of 32 values: 255 >> 5 is 7 and sets 0x80, while an
        // alpha of 200 gives 6 and sets 0x40.
        for (const auto& v : first) alphas |= 1u << (v.diffuse >> 29);
    }
    // The frames above 4000 m did fade: alphas below 224 were sent as well as full ones.
    EXPECT_TRUE(alphas & 0x80u);
    EXPECT_TRUE(alphas & 0x7Fu);
}

}  // namespace
