#pragma once
// The whole program flown by a test under an X server: the message loop runs the application's
// idle work and then the test's step each pass, until a step ends the flight or the time runs
// out; and the screenshots the program saves (24-bit bottom-up BMP files) read back as pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "CockpitRender/CRUtils.h"
#include "CockpitRender/CockpitRender.h"
#include "CockpitRender/RenderBridge.h"
#include "CockpitRender/SimWindow.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SimUnit/SimGlobals.h"
#include "app/CMainWindow.h"
#include "app/CSimApp.h"
#include "platform/time.h"
#include "platform/video/ui.h"

// What a step sees of the program in one pass of its loop.
struct FlightPass {
    plat::ui::Handle main;
    SimWindow& sim;
    RenderBridge& bridge;
    CockpitRender* cockpit;  // null until the flight's cockpit is loaded
    double t;                // simulation time, s
    // Saves a screenshot now (the program's screenshot key) and gives its file.
    std::string screenshot() const {
        plat::ui::send(main, 1330, 151, 0);
        return bridge.lastScreenshot();
    }
    // Ends the flight: the program leaves as by its exit command.
    void end() const { plat::ui::post(main, 1374, 0, 0); }
};

// Runs the program's loop with the step called each pass once the main window exists; the
// flight ends by the step's end(), or after limitMs of the wall clock. The loop's exit code.
inline int runStagedFlight(CSimApp& app, uint32_t limitMs, const std::function<void(const FlightPass&)>& step) {
    RenderBridge& bridge = SimGlobals::instance().renderBridge();
    const uint32_t began = plat::time::tickMs();
    return plat::ui::run([&](int count) {
        const bool more = app.OnIdle(count);
        if (!theMainWindow || plat::time::tickMs() - began > limitMs) {
            if (theMainWindow) plat::ui::post(static_cast<plat::ui::Handle>(theMainWindow->handle()), 1374, 0, 0);
            return false;
        }
        const FlightPass pass{static_cast<plat::ui::Handle>(theMainWindow->handle()), theMainWindow->simWnd(), bridge,
                              bridge.ownCockpitRender(), theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0};
        step(pass);
        return more;
    });
}

// A screenshot's pixels.
struct Shot {
    std::string bmp;
    int width = 0, height = 0;
    bool read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        bmp.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        width = height = 0;
        if (bmp.size() < 54) return false;
        auto i32 = [&](size_t at) {
            return int(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16 | uint8_t(bmp[at + 3]) << 24);
        };
        width = i32(18), height = i32(22);
        if (width > 0 && height > 0 && width <= 8192 && height <= 8192 &&
            bmp.size() >= 54 + size_t((width * 3 + 3) / 4 * 4) * size_t(height))
            return true;
        width = height = 0;
        return false;
    }
    // 0x00RRGGBB of a pixel of the bottom-up 24-bit picture.
    uint32_t at(int x, int y) const {
        const size_t stride = size_t((width * 3 + 3) / 4 * 4);
        const size_t p = 54 + size_t(height - 1 - y) * stride + size_t(x) * 3;
        return uint32_t(uint8_t(bmp[p])) | uint32_t(uint8_t(bmp[p + 1])) << 8 | uint32_t(uint8_t(bmp[p + 2])) << 16;
    }
    // Pixels of a colour within a tolerance on each channel (the display keeps 16 bits).
    int count(const CRRect& r, uint32_t rgb, int tolerance) const {
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(height, r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(width, r.right); ++x) {
                const uint32_t c = at(x, y);
                bool near = true;
                for (int s = 0; s < 24; s += 8)
                    near = near && std::abs(int(c >> s & 0xFF) - int(rgb >> s & 0xFF)) <= tolerance;
                n += near;
            }
        return n;
    }
};
