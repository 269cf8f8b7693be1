// The layout generator on a layout whose pictures need more rows than the atlas starts with:
// every picture is written, in its place, and reads back through the toolkit's reader; and every
// sample layout as the cached layout reader takes it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/CachedProfile.h"
#include "platform/fs.h"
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

// The cached layout reader lists a file's sections into 4,000 bytes and keeps nothing of a file
// whose names do not fit: every generated layout must fit, so its twin holds every section.
TEST(UigenAtlas, EveryLayoutsTwinHoldsEverySection) {
    for (const auto& entry : std::filesystem::directory_iterator(VEXA_SOURCE_DIR "/data/ui")) {
        if (entry.path().extension() != ".ui") continue;
        const std::string name = entry.path().stem().string();
        ASSERT_EQ(std::system((VEXA_UIGEN " " + entry.path().string() + " Twins >/dev/null").c_str()), 0) << name;
        const std::string ini = "Twins/Dat/" + name + ".ini", twin = "Twins/Dat/" + name + ".bin";
        if (!std::filesystem::exists(ini)) continue;
        plat::ini::clearCache();
        ASSERT_TRUE(refreshTwin(ini, twin)) << name;
        std::string bytes;
        ASSERT_TRUE(plat::fs::readFile(twin, bytes)) << name;
        CachedProfile::Content content;
        ASSERT_TRUE(CachedProfile::parseTwin(bytes, content)) << name;
        std::vector<char> names(64 * 1024);
        const uint32_t n = plat::ini::getSectionNames(names.data(), uint32_t(names.size()), ini.c_str());
        size_t sections = 0;
        for (uint32_t i = 0; i < n; i += uint32_t(std::strlen(names.data() + i)) + 1) {
            // A section without keys writes no record.
            char keys[8];
            if (plat::ini::getString(names.data() + i, nullptr, "", keys, sizeof keys, ini.c_str()) == 0) continue;
            ++sections;
            EXPECT_TRUE(content.count(names.data() + i)) << name << ": " << names.data() + i;
        }
        EXPECT_EQ(content.size(), sections) << name;
    }
}
