#pragma once
// A picture against its golden PNG: every channel within 8 (a 16-bit target) on at least 99.5 % of
// the pixels, so another software rasteriser's rounding passes. VEXA_UPDATE_GOLDENS=1 writes the
// golden afresh; a failure writes the actual picture to `actualPath` to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/video/png.h"

inline void expectMatchesGolden(const std::string& golden, const std::string& actualPath, int w, int h,
                                const std::vector<uint32_t>& actual) {
    if (std::getenv("VEXA_UPDATE_GOLDENS")) {
        ASSERT_TRUE(plat::png::write(golden, w, h, actual));
        return;
    }
    int gw = 0, gh = 0;
    std::vector<uint32_t> want;
    ASSERT_TRUE(plat::png::read(golden, gw, gh, want)) << golden;
    ASSERT_EQ(gw, w);
    ASSERT_EQ(gh, h);
    ASSERT_EQ(actual.size(), want.size());
    size_t off = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        int worst = 0;
        for (int s = 0; s < 24; s += 8)
            worst = std::max(worst, std::abs(int((actual[i] >> s) & 0xFF) - int((want[i] >> s) & 0xFF)));
        off += worst > 8;
    }
    if (off * 1000 > actual.size() * 5) {
        plat::png::write(actualPath, w, h, actual);
        ADD_FAILURE() << off << " pixels differ from " << golden << "; see " << actualPath;
    }
}
