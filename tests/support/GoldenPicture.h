/*
 * Turns a bitmap into rows of 0x00RRGGBB values, then either stores them as the golden or counts
 * the pixels that differ from it. The fatal assertions leave only this helper, so the calling test
 * runs on after one fails.
 */
#pragma once
// A composed picture against its golden PNG (VEXA_UPDATE_GOLDENS=1 writes the golden afresh: then
// look at it). A picture that differs is written beside the test as <name>.actual.png. Pixels
// inside the mask are not compared.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/video/gfx2d.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"

inline void expectGoldenPicture(const plat::gfx2d::Bitmap* b, const std::string& folder, const std::string& name,
                                plat::ui::Rect mask = {}) {
    ASSERT_NE(b, nullptr) << name;
    std::vector<uint32_t> actual(size_t(b->width()) * size_t(b->height()));
    for (int y = 0; y < b->height(); ++y)
        for (int x = 0; x < b->width(); ++x) {
            // Right and bottom are exclusive: left 10 and right 12 mask columns 10 and 11.
            const bool masked = x >= mask.left && x < mask.right && y >= mask.top && y < mask.bottom;
            // Masked pixels become 0 here but the golden's are not masked on reading, so a changed
            // mask needs the golden written again.
            const uint32_t c = masked ? 0 : b->colourAt(x, y);  // 0x00BBGGRR to 0x00RRGGBB
            // For example, 0x00112233 becomes 0x00332211.
            actual[size_t(y) * size_t(b->width()) + size_t(x)] = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    const std::string golden = folder + "/" + name + ".png";
    if (std::getenv("VEXA_UPDATE_GOLDENS")) {
        plat::fs::makeDirs(folder);
        ASSERT_TRUE(plat::png::write(golden, b->width(), b->height(), actual));
        return;
    }
    int w = 0, h = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(plat::png::read(golden, w, h, want)) << golden;
    // Both sizes must match before the loop below indexes want by actual's length.
    ASSERT_EQ(w, b->width()) << name;
    ASSERT_EQ(h, b->height()) << name;
    size_t off = 0;
    // The top byte is left out of the comparison.
    for (size_t i = 0; i < actual.size(); ++i) off += (actual[i] & 0xFFFFFF) != (want[i] & 0xFFFFFF);
    if (off) {
        plat::png::write(name + ".actual.png", w, h, actual);
        ADD_FAILURE() << name << ": " << off << " pixels differ; see " << name << ".actual.png";
    }
}

inline void expectGoldenPicture(const plat::gfx2d::BitmapPtr& b, const std::string& folder, const std::string& name,
                                plat::ui::Rect mask = {}) {
    expectGoldenPicture(b.get(), folder, name, mask);
}
