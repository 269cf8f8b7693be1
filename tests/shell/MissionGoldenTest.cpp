// The mission screens' pictures on the null host with the sample layouts and pictures (uigen,
// imggen), compared pixel for pixel with their goldens: the demo screen, the main menu's first
// statistics layout (today's date masked) and the single missions with Single1 selected.
// VEXA_UPDATE_GOLDENS=1 writes them afresh (then look).
#include <cstdlib>
#include <filesystem>

#include "MissionScreensSupport.h"
#include "platform/fs.h"
#include "platform/video/png.h"
#include "shell/ShellConstants.h"
#include "tests/support/GoldenPicture.h"

using namespace missiontest;

namespace {

class GoldenServices : public MissionServices {
public:
    std::string dataRoot() override { return "Resource/Menu"; }
};

class MissionGoldenTest : public MissionFixture {
protected:
    void SetUp() override {
        MissionFixture::SetUp();
        static bool made = false;
        if (!made) {
            namespace fs = std::filesystem;
            fs::create_directories("recipes");
            for (const char* r : {"menu.img", "missions.img"})
                fs::copy_file(std::string(VEXA_SOURCE_DIR) + "/data/images/" + r, std::string("recipes/") + r,
                              fs::copy_options::overwrite_existing);
            ASSERT_EQ(std::system((std::string(VEXA_IMGGEN) + " write recipes . >/dev/null").c_str()), 0);
            for (const char* layout : {"Menu", "navigate", "ScreenMain", "ScreenSingle", "ScreensDemo"}) {
                const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout +
                                        ".ui Resource/Menu >/dev/null";
                ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
            }
            fs::copy_file(std::string(VEXA_SOURCE_DIR) + "/data/ui/missions/Single1.txt", "Resource/Single1.txt",
                          fs::copy_options::overwrite_existing);
            made = true;
        }
        clearLayoutCache();
        gs.sets = {};
        setShellServices(&gs);
    }
    // Pixels inside the mask are not compared.
    void compare(const std::string& name, ui::Rect mask = {}) {
        drain();
        expectGoldenPicture(g2::composeWindow(main), VEXA_TEST_DATA "/shell/golden", name, mask);
    }

    GoldenServices gs;
};

TEST_F(MissionGoldenTest, TheDemoScreen) {
    open(30);
    compare("demo_screen");
}

TEST_F(MissionGoldenTest, TheMainMenuFirstLayout) {
    setSetting("Menu", "PlayerMode", "random_1");
    gs.summary.flightTime = 7384;
    gs.summary.aaKills = 12;
    gs.summary.losses = 3;
    gs.summary.killRatio = 4.0f;
    open(0);
    // The date: "RectDate" on the statistics picture, which lies at "imageWndRect".
    compare("main_menu_layout1", ui::Rect{400 + 180, 100 + 8, 400 + 373, 100 + 27});
}

TEST_F(MissionGoldenTest, TheSingleMissionsWithSingle1Selected) {
    gs.sets[shellnames::SINGLE_MISSION_SETS[0]] = {row("Canyon1", "\\Canyon1", true, true, true),
                                                    row("Single1", "\\Single1", true, false, false),
                                                    row("Canyon2", "\\Canyon2", true, true, false)};
    gs.preselect = "Single1";
    open(9);
    compare("single_missions");
}

}  // namespace
