#pragma once
// A renderer brought up on the recording device in a temporary working folder: a window on
// the null host, the screen layer, and (when asked) the objects layer over a terrain that hands
// out pivots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Projects/Objects/OBJECTSLAYER/CLDevice.h"
#include "Projects/Objects/OBJECTSLAYER/CLObjectsLayer.h"
#include "Projects/Objects/TGENAPI/CLTgenAPI.h"
#include "Projects/Objects/TGENAPI/ErrorLog.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/d3d.h"
#include "platform/video/profile.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

// Pivots are numbered across terrains, so that a new terrain's pivots differ from the old ones.
inline int gNextPivot = 0;
class PivotTerrain : public CLTerrain {
public:
    int createPivot() override { return gNextPivot++; }
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        plat::surf::resetScript();
        plat::d3d::resetScript();
        plat::d3d::clearRecorded();
        static const plat::sys::CpuInfo cpu{6, true, true};
        plat::sys::setCpuInfoOverride(&cpu);
        char tmpl[] = "/tmp/renderer_test_XXXXXX";
        // No fallback to /tmp itself: the tear-down removes the folder whole.
        if (!::mkdtemp(tmpl)) FAIL() << "no temporary folder";
        _root = tmpl;
        _oldCwd = std::filesystem::current_path().string();
        plat::sys::setWorkingDir(_root);
        plat::ini::clearCache();
        CLObjectsLayer::setTerrainFactory([](bool, const std::string&) { return std::make_unique<PivotTerrain>(); });
        gNextPivot = 0;
        CLDevice::alphaNotInterpolated = false;
        CLDevice::textureWrapState = false;
        theRenderOptions = RenderOptions{};
    }
    void TearDown() override {
        window_ = nullptr;
        api.reset();
        for (plat::ui::Handle w : windows_) plat::ui::destroyWindow(w);
        CLObjectsLayer::setTerrainFactory(nullptr);
        plat::sys::setCpuInfoOverride(nullptr);
        plat::time::useVirtualClock(false);
        if (!_oldCwd.empty()) std::filesystem::current_path(_oldCwd);
        std::error_code ec;
        if (!_root.empty()) std::filesystem::remove_all(_root, ec);
        plat::ini::clearCache();
    }

    std::string path(const std::string& rel) const { return _root + "/" + rel; }
    void write(const std::string& rel, const std::string& text) {
        std::ofstream(path(rel), std::ios::binary) << text;
        plat::ini::clearCache();
    }
    std::string read(const std::string& rel) const {
        std::ifstream in(path(rel), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    plat::ui::Handle window() {
        if (!window_) {
            plat::ui::CreateParams p;
            p.title = "test";
            p.style = plat::ui::WS_CAPTION | plat::ui::WS_SYSMENU | plat::ui::WS_VISIBLE;
            const plat::ui::Rect in = plat::ui::frameInsets(p.style);
            p.rect = plat::ui::Rect{100, 50, 100 + 640 + in.left + in.right, 50 + 480 + in.top + in.bottom};
            window_ = plat::ui::createWindow(p);
            windows_.push_back(window_);
        }
        return window_;
    }

    // The start sequence of the program, up to the first mode.
    bool openScreen() {
        api = std::make_unique<CLTgenAPI>();
        return api->chooseDevice(0) && api->initDirectDraw(window(), true) && api->switchScreenMode(640, 480, 16, false);
    }
    bool startRenderer(const std::string& ini = "[Render]\r\nWriteLog=1\r\n[Cheat]\r\nKatmamamya=1\r\n") {
        write("tgen.ini", ini);
        return openScreen() && api->init(path("tgen.ini").c_str());
    }

    std::unique_ptr<CLTgenAPI> api;

private:
    std::string _root, _oldCwd;
    plat::ui::Handle window_ = nullptr;
    std::vector<plat::ui::Handle> windows_;
};

// The golden tests draw on the OpenGL device (headless); a failure's actual picture goes to the
// test's build folder, the working folder before the set-up moves it.
class GoldenRendererTest : public RendererTest {
protected:
    void SetUp() override {
        buildDir = std::filesystem::current_path().string();
        RendererTest::SetUp();
        plat::profile::set(plat::profile::Profile::Headless);
    }
    std::string buildDir;
};
