#pragma once
// A small skinned world for the toolkit's tests: the null host, the virtual clock, bitmaps and
// layout files written into the scratch folder, a parent window that records notifications,
// and the mouse injected through the message loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/profile.h"
#include "platform/video/ui.h"
#include "ui/BitmapCache.h"
#include "ui/HoverTracker.h"
#include "ui/SkinControl.h"

namespace uitest {

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;

// A 24-bit bottom-up .bmp of the colours (0x00BBGGRR).
inline void writeBmp(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& colour) {
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t size = uint32_t(54 + stride * h);
    std::vector<uint8_t> f(size, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, size), put32(10, 54), put32(14, 40), put32(18, uint32_t(w)), put32(22, uint32_t(h));
    f[26] = 1, f[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = f.data() + 54 + size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3;
            p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
    FILE* o = std::fopen(path.c_str(), "wb");
    ASSERT_NE(o, nullptr);
    std::fwrite(f.data(), 1, f.size(), o);
    std::fclose(o);
}

inline void writeText(const std::string& path, const std::string& text) {
    FILE* o = std::fopen(path.c_str(), "wb");
    ASSERT_NE(o, nullptr);
    std::fwrite(text.data(), 1, text.size(), o);
    std::fclose(o);
}

struct Note {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

class Feedback : public SkinFeedback {
public:
    int playSound(int id) override {
        sounds.push_back(id);
        return soundLength;
    }
    bool isToolTipEnabled() override { return true; }
    g2::FontPtr getToolTipFont() override { return nullptr; }
    std::vector<int> sounds;
    int soundLength = 0;
};

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        plat::profile::set(plat::profile::Profile::Test);
        plat::time::useVirtualClock(true);
        ui::forgetCursorPos();
        drain();
        SkinControl::setFeedback(&feedback);
        ui::CreateParams p;
        p.style = ui::WS_POPUP | ui::WS_VISIBLE;
        p.rect = {0, 0, 400, 300};
        p.proc = [this](ui::Handle, uint32_t msg, uintptr_t wp, intptr_t lp) -> intptr_t {
            if (msg >= 1325 && msg <= 1379) notes.push_back({msg, wp, lp});
            if (msg == 1326) return answer ? answer(wp) : intptr_t(int16_t((wp >> 16) & 0xFFFF));
            return 0;
        };
        top = ui::createWindow(p);
        ASSERT_NE(top, nullptr);
    }
    void TearDown() override {
        ui::destroyWindow(top);
        drain();
        SkinControl::setFeedback(nullptr);
        plat::time::useVirtualClock(false);
    }
    static void drain() {
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
    }
    // Runs the loop for the time, on the virtual clock.
    static void pump(uint32_t ms) {
        drain();
        for (uint32_t t = 0; t < ms; t += 10) {
            plat::time::advanceVirtualMs(10);
            drain();
        }
    }
    // A mouse message at the top window's client point, as the host delivers it.
    void mouse(uint32_t msg, int x, int y) {
        ui::Message m{top, msg, 0, intptr_t((uint32_t(uint16_t(y)) << 16) | uint16_t(x)), 0, {}};
        ui::dispatch(m);
        drain();
    }
    // The notifications of one message, in order: their wParams.
    std::vector<uintptr_t> codes(uint32_t msg) const {
        std::vector<uintptr_t> out;
        for (const Note& n : notes)
            if (n.msg == msg) out.push_back(n.wParam);
        return out;
    }
    uint32_t pixel(int x, int y) const {
        g2::BitmapPtr b = g2::composeWindow(top);
        return b ? b->colourAt(x, y) : ~0u;
    }

    ui::Handle top = nullptr;
    std::vector<Note> notes;
    std::function<intptr_t(uintptr_t)> answer;
    Feedback feedback;
    BitmapCache cache;
};

}  // namespace uitest
