// The quick mission editor's pictures on the null host with the sample layouts and pictures
// (uigen, imggen), compared pixel for pixel with their goldens: the form after activation, the
// load dialog in a folder of two files, and the session form with both team lists.
// VEXA_UPDATE_GOLDENS=1 writes them afresh (then look).
#include <cstdlib>
#include <filesystem>

#include "QmeTestSupport.h"
#include "ShellTestSupport.h"
#include "platform/video/png.h"
#include "shell/ScreenQmeMultiplayer.h"
#include "ui/dlgLoad.h"
#include "tests/support/GoldenPicture.h"

using namespace shelltest;

namespace {

// Reports Resource/Menu as the data root, the directory into which the fixture below writes its
// layouts and strings.ini, so the screens find that data.
class GoldenServices : public FakeServices {
public:
    std::string dataRoot() override { return "Resource/Menu"; }
};

class QmeGoldenTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // The setup is done once per process. A failed ASSERT leaves SetUp before the flag is set,
        // so the next test tries again.
        static bool made = false;
        if (!made) {
            namespace fs = std::filesystem;
            fs::create_directories("recipes");
            for (const char* r : {"menu.img", "qme.img"})
                fs::copy_file(std::string(VEXA_SOURCE_DIR) + "/data/images/" + r, std::string("recipes/") + r,
                              fs::copy_options::overwrite_existing);
            // The image tool reads the recipes just copied, so the copy has to come first. Only
            // standard output is dropped; its error messages still show.
            ASSERT_EQ(std::system((std::string(VEXA_IMGGEN) + " write recipes . >/dev/null").c_str()), 0);
            for (const char* layout : {"Menu", "navigate", "ScreenQme", "dlgLoad"}) {
                const std::string cmd = std::string(VEXA_UIGEN) + " " + VEXA_SOURCE_DIR + "/data/ui/" + layout +
                                        ".ui Resource/Menu >/dev/null";
                ASSERT_EQ(std::system(cmd.c_str()), 0) << layout;
            }
            fs::copy_file(std::string(VEXA_SOURCE_DIR) + "/data/ui/shell/strings.ini", "Resource/Menu/Dat/strings.ini",
                          fs::copy_options::overwrite_existing);
            made = true;
        }
        clearLayoutCache();
        setShellServices(&gs);
        setQmeServices(&qme);
    }
    void TearDown() override {
        // The base tears down while the services are still installed. The pointers are cleared
        // afterwards because they refer to members of this fixture.
        ShellFixture::TearDown();
        setShellServices(nullptr);
        setQmeServices(nullptr);
    }
    // Draining first lets queued messages take effect; a picture composed earlier could miss them.
    void compare(ui::Handle top, const std::string& name) {
        drain();
        expectGoldenPicture(g2::composeWindow(top), VEXA_TEST_DATA "/shell/golden", name);
    }

    GoldenServices gs;
    qmetest::FakeQme qme;
};

TEST_F(QmeGoldenTest, TheFormAfterActivation) {
    open(15);
    ASSERT_EQ(shell->getCurrentScreenId(), 15);
    compare(main, "qme_form");
}

TEST_F(QmeGoldenTest, TheLoadDialogInAFolderOfTwoFiles) {
    plat::fs::makeDirs("GoldenMissions/Qme");
    writeText("GoldenMissions/Qme/Dogfight.pms", "x");
    writeText("GoldenMissions/Qme/Strike.pms", "x");
    writeText("Resource/Menu/Dat/QMEfolders.ini", "[QMEMissions]\nroot=Qme\n[Qme]\nsfNum=0\nextention=pms\n");
    clearLayoutCache();
    dlgLoad d(nullptr, "QMEMissions", "Resource/Menu/Dat/QMEfolders.ini", "GoldenMissions", "Resource/Menu");
    ASSERT_TRUE(d.create());
    // The row is set and then notified by hand, the two steps of a player's pick, so that the
    // dialog can react to the selection before the picture is taken.
    d.fileList().setCurSel(1);
    d.onList(1);
    compare(d.window(), "qme_load_dialog");
}

TEST_F(QmeGoldenTest, TheSessionFormWithBothTeams) {
    // Both flags must be set before screen 15 is opened: the same number gives the session form
    // only in multiplayer, which the cast below checks.
    gs.multiplayer = gs.host = true;
    // Side 1 is Blue and side 2 is Red, so the lists hold three and two names.
    qme.session = {{"Maverick", 1}, {"Goose", 1}, {"Iceman", 2}, {"Viper", 1}, {"Jester", 2}};
    open(15);
    auto* s = dynamic_cast<ScreenQmeMultiplayer*>(shell->currentScreen());
    ASSERT_NE(s, nullptr);
    s->update();
    compare(main, "qme_session");
}

}  // namespace
