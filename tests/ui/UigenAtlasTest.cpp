// The layout generator on a layout whose pictures need more rows than the atlas starts with:
// every picture is written, in its place, and reads back through the toolkit's reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ini.h"
#include "platform/video/gfx2d.h"

namespace g2 = plat::gfx2d;

TEST(UigenAtlas, PicturesPastTheFirstRowsGrowTheAtlas) {
    // Five 900 x 700 faces: one per row, 3500 rows.
    std::ofstream ui("Tall.ui", std::ios::binary);
    ui << "[Toolkit]\r\natlas=\\Bmp\\Tall.bmp\r\ncontrols=Big\r\n[Big]\r\nkind=section\r\n";
    for (int i = 0; i < 5; ++i) ui << "pict.bmp" << i << "=900,700,10," << 40 * i << ",200\r\n";
    ui.close();
    ASSERT_EQ(std::system(VEXA_UIGEN " Tall.ui Out >/dev/null"), 0);
    plat::ini::clearCache();
    const g2::BitmapPtr atlas = g2::loadBitmapFile("Out/Bmp/Tall.bmp");
    ASSERT_NE(atlas, nullptr);
    EXPECT_GE(atlas->height(), 5 * 700);
    for (int i = 0; i < 5; ++i) {
        char v[128];
        plat::ini::getString("Big", ("bmp" + std::to_string(i)).c_str(), "", v, sizeof v, "Out/Dat/Tall.ini");
        int l = 0, t = 0, r = 0, b = 0;
        ASSERT_EQ(std::sscanf(v, "\\Bmp\\Tall.bmp,%d,%d,%d,%d", &l, &t, &r, &b), 4) << v;
        ASSERT_LE(b, atlas->height()) << i;
        const uint32_t c = atlas->colourAt((l + r) / 2, t + 20);  // 0x00BBGGRR, inside the rim
        EXPECT_EQ(c & 0xFF, 10u) << i;
        EXPECT_EQ((c >> 8) & 0xFF, uint32_t(40 * i)) << i;
        EXPECT_EQ((c >> 16) & 0xFF, 200u) << i;
    }
}
