// The object viewer on the OpenGL device (Mesa's software rasteriser, no display) through the
// program's view services: the sample F16 of the run tree at the camera of its ".cp" file, over
// the viewer's background, compared with a golden picture (VEXA_UPDATE_GOLDENS=1 writes it).
#include <filesystem>

#include "../support/GoldenPicture.h"
#include "../renderer/RendererTestSupport.h"
#include "app/AppViewServices.h"
#include "shell/P3DWindow.h"
#include "shell/ShellServices.h"

namespace {

class RunTreeServices : public ShellServices {
public:
    std::string dataRoot() override { return std::string(VEXA_RUN_DIR) + "/Resource/Menu"; }
};

using ViewerGoldenTest = GoldenRendererTest;

TEST_F(ViewerGoldenTest, TheF16AtItsCameraFile) {
    const std::string objects = std::string(VEXA_RUN_DIR) + "/Resource/3DObjects";
    const std::string model = objects + "/Aircraft/F16/F16.p3d";
    if (!std::filesystem::is_regular_file(objects + "/Aircraft/F16/F16.cp")) GTEST_SKIP() << "no run tree";
    ASSERT_TRUE(startRenderer("[Render]\r\nWriteLog=1\r\n3DObjectsDir=" + objects + "\r\n[Cheat]\r\nKatmamamya=1\r\n"));
    plat::surf::Surface* back = api->getBackBuffer();
    ASSERT_NE(back, nullptr);
    if (!back->gpu()) GTEST_SKIP() << "no OpenGL 3.3 context on this machine";
    ASSERT_EQ(api->createScene(), 0);
    theCLTgenAPI = api.get();
    RunTreeServices shell;
    AppViewServices views;
    setShellServices(&shell);
    setViewServices(&views);

    plat::ui::CreateParams p;
    p.style = plat::ui::WS_POPUP | plat::ui::WS_VISIBLE;
    p.rect = {0, 0, 320, 240};
    const plat::ui::Handle parent = plat::ui::createWindow(p);
    {
        P3DWindow w;
        ASSERT_TRUE(w.create(parent, {0, 0, 320, 240}));
        ASSERT_TRUE(w.loadModel(model));
        // The sample's camera file: 180, 0, -20, 130.
        EXPECT_NEAR(w.distance(), 21.6f, 1e-4);
        EXPECT_EQ(w.elevation(), -20.0f);
        EXPECT_GT(w.partCount(), 0);
        ASSERT_NE(w.picture(), nullptr);
        expectGoldenPicture(w.picture()->bitmap(), std::string(VEXA_TEST_DATA) + "/shell/golden", "viewer_f16");
        // Turned by a key: another picture.
        const plat::gfx2d::BitmapPtr before = plat::gfx2d::composeWindow(w.window());
        plat::ui::send(w.window(), plat::ui::WM_KEYDOWN, P3DWindow::kVkLeft, 0);
        size_t changed = 0;
        for (int y = 0; y < 240; y += 4)
            for (int x = 0; x < 320; x += 4) changed += w.picture()->getPixel(x, y) != before->colourAt(x, y);
        EXPECT_GT(changed, 20u);
        w.close();
    }
    plat::ui::destroyWindow(parent);
    setViewServices(nullptr);
    setShellServices(nullptr);
    theCLTgenAPI = nullptr;
}

}  // namespace
