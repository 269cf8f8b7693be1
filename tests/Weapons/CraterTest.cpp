// Craters through the real mission loader: one per 10 m, named in order, none on terrain of
// type 3, their origin "CraterHeight" above the ground.
#include <gtest/gtest.h>

#include "CEntity/CEntity.h"
#include "CEntity/EntityRegistry.h"
#include "MMotion/MMotion.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Weapons/CraterManager.h"
#include "kernel/EntityDescriptor.h"
#include "kernel/SimObjectIndex.h"
#include "mission/MissionTestFixture.h"

namespace {

// Flat ground at 100 m; terrain type 3 east of x = 5000.
class CraterTerrain : public CLTgenAPI {
public:
    // The global points here for the object's lifetime and gets its former value back afterwards.
    // Such objects must therefore end in the reverse order of their making.
    CraterTerrain() : _previous(theCLTgenAPI) { theCLTgenAPI = this; }
    ~CraterTerrain() override { theCLTgenAPI = _previous; }
    float getTerrainHeight(float, float) override { return 100.0f; }
    bool getTerrainType(float x, float, int terrainClass) override { return terrainClass == 3 && x > 5000.0f; }

private:
    // Borrowed, never deleted here.
    CLTgenAPI* _previous;
};

// The manager is a singleton that outlives a test, so it is destroyed both before and after each
// one. That way crater numbers start at 0 every time.
class Craters : public MissionTest {
protected:
    void SetUp() override {
        // The tables must be in place before the mission is loaded. The Crater row gives the
        // loader an object of that name and type to build craters from.
        tree.tables["simulation/BaseObject"] =
            rows({"Name|ObjectType|NormalGraphicRepPtr|SecondGraphicRepPtr|DestroyedGraphicRepPtr|BoundingCubeLength",
                  "Thing|Building|RepA|RepB|RepC|5", "Crater|Crater|RepA|RepA|RepA|6"});
        start();
        loadAll(1);
        CraterManager::destroyInstance();
        terrain = std::make_unique<CraterTerrain>();
    }
    void TearDown() override {
        terrain.reset();
        CraterManager::destroyInstance();
        MissionTest::TearDown();
    }
    // Null when no crater has that number.
    CEntity* crater(int n) const { return EntityRegistry::findByName(("Crater" + std::to_string(n)).c_str()); }
    std::unique_ptr<CraterTerrain> terrain;
};

TEST_F(Craters, OnePerTenMetresNamedInOrderNoneOnTypeThreeTerrain) {
    CraterManager& m = CraterManager::instance();
    m.createCraterOnTerrain(1000, 1000);
    m.createCraterOnTerrain(1005, 1000);  // 5 m on: the first is within 10 m
    EXPECT_EQ(m.craterCount(), 1);
    ASSERT_NE(crater(0), nullptr);
    EXPECT_EQ(crater(0)->descriptor()->id.objectType, CraterManager::kCraterType);
    EXPECT_TRUE(theSimObjectIndex->contains(crater(0)));
    // The loader registered it with the manager.
    ASSERT_EQ(m.craters().size(), 1u);
    EXPECT_EQ(m.craters()[0], crater(0)->descriptor()->id);

    // 15 m from the only crater there is, as the attempt at 1005 left none behind.
    m.createCraterOnTerrain(1015, 1000);  // 15 m on: a second one
    EXPECT_EQ(m.craterCount(), 2);
    EXPECT_NE(crater(1), nullptr);

    m.createCraterOnTerrain(6000, 1000);  // type 3 terrain
    EXPECT_EQ(m.craterCount(), 2);
    EXPECT_EQ(crater(2), nullptr);
}

TEST_F(Craters, TheOriginStandsCraterHeightAboveTheGround) {
    // Values already read are kept at three levels: the parsed file, the settings object and the
    // manager. All three are dropped before instance() is called again, or the old height would
    // stay in force.
    tree.write(tree.run + "/sim.ibx", tree.settings + "[SFX]\r\nCraterHeight=0.5\r\n");
    plat::ini::clearCache();
    SimSettings::destroy();
    CraterManager::destroyInstance();
    CraterManager& m = CraterManager::instance();
    EXPECT_FLOAT_EQ(m.craterHeight(), 0.5f);
    m.createCraterOnTerrain(2000, 2000);
    ASSERT_NE(crater(0), nullptr);
    // Ground at 100 m plus the 0.5 m set above.
    EXPECT_FLOAT_EQ(crater(0)->motion()->getLocation(SimTime(0.0)).position.z, 100.5f);
}

}  // namespace
