#include <gtest/gtest.h>

#include <cstring>

#include "CockpitRender/CRSurfaceRegistry.h"
#include "CockpitRender/CRText.h"
#include "CockpitRender/CRUtils.h"
#include "CockpitTestFiles.h"
#include "platform/video/surf.h"
#include "ImageWriter.h"

namespace surf = plat::surf;

namespace {

struct Font : ::testing::Test {
    CockpitFiles files;
    void SetUp() override {
        int32_t r;
        CRUtils::directDraw = surf::DirectDraw::create(nullptr, r);
        ASSERT_TRUE(CRUtils::directDraw);
        CRUtils::createSurfaceRegistry();
    }
    void TearDown() override {
        CRUtils::releaseAllSurfaces();
        CRUtils::directDraw.reset();
    }
    // A strip of 46 cells of the width, every cell white on the black key.
    void strip(int index, int cell) {
        auto bmp = std::make_shared<plat::gfx2d::Bitmap>(cell * CRText::kCells, cell, 24);
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell * CRText::kCells; ++x) bmp->setColourAt(x, y, 0xFFFFFF);
        files.writeBitmap("text0" + std::to_string(index) + ".bmp", *bmp);
    }
    static uint16_t pixel(surf::Surface& s, int x, int y) {
        surf::LockInfo li;
        s.lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);
        uint16_t v;
        std::memcpy(&v, li.pixels + y * li.pitch + x * 2, 2);
        s.unlock();
        return v;
    }
};

TEST_F(Font, GlyphCellsFollowTheStrip) {
    for (int i = 0; i < 4; ++i) strip(i, i == 2 ? 10 : 8);
    CRText text;
    text.open(files.root() + "/text.bmp");
    EXPECT_EQ(text.sizeCount(), 4);
    EXPECT_EQ(text.currentSize(), 0);
    ASSERT_TRUE(text.selectSize(3));
    EXPECT_EQ(text.cellWidth(), 10);
    struct Row {
        unsigned char c;
        int offset;
    };
    const Row rows[] = {{'A', 0},   {'1', 270}, {'%', 410}, {'a', 0},   {'b', 10},  {'Z', 250}, {'0', 260},
                        {'.', 370}, {':', 380}, {'+', 390}, {'-', 400}, {'#', 360}, {'?', 360}, {200, 360}};
    for (const Row& r : rows) EXPECT_EQ(text.glyphOffset(r.c), r.offset) << r.c;
}

TEST_F(Font, SizeSelectionFallsBackToPresentStrips) {
    for (int i = 0; i < 4; ++i) strip(i, 8 + 2 * i);
    {
        CRText text;
        text.open(files.root() + "/text.bmp");
        EXPECT_TRUE(text.selectSize(9));
        EXPECT_EQ(text.currentSize(), 3);
        EXPECT_FALSE(text.selectSize(4));
        EXPECT_TRUE(text.selectSize(-2));
        EXPECT_EQ(text.currentSize(), 0);
    }
    std::filesystem::remove(files.root() + "/text03.bmp");
    CRText text;
    text.open(files.root() + "/text.bmp");
    text.selectSize(9);
    EXPECT_EQ(text.currentSize(), 2);
    EXPECT_EQ(text.cellHeight(), 12);
    // A folder without any strip reads as empty, so the HUD can fall back to the shared font
    // instead of drawing its data block with no strip at all.
    CRText none;
    none.open(files.root() + "/elsewhere/text.bmp");
    EXPECT_EQ(none.sizeCount(), 0);
    EXPECT_FALSE(none.selectSize(1));
    EXPECT_EQ(none.currentSize(), -1);
}

// A counter draws in its own size and gives the font back at the size it found (the strip's
// index is one less than the size that selects it).
TEST_F(Font, ASizeScopeLeavesTheSizeItFound) {
    for (int i = 0; i < 4; ++i) strip(i, 8 + 2 * i);
    CRText text;
    text.open(files.root() + "/text.bmp");
    for (int found : {1, 3, 4}) {
        SCOPED_TRACE(found);
        ASSERT_TRUE(text.selectSize(found) || text.currentSize() == found - 1);
        {
            const CRText::SizeScope counter(text, 2);
            EXPECT_EQ(text.currentSize(), 1);
        }
        EXPECT_EQ(text.currentSize(), found - 1);
    }
}

TEST_F(Font, DrawRightEndsAtItsX) {
    strip(0, 10);
    CRText text;
    text.open(files.root() + "/text.bmp");
    surf::SurfaceDesc d;
    d.width = 200, d.height = 20;
    d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
    d.format = surf::format565();
    d.formatGiven = true;
    std::shared_ptr<surf::Surface> target;
    ASSERT_EQ(CRUtils::directDraw->createSurface(d, target), surf::DD_OK);
    target->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0);
    EXPECT_EQ(text.drawRight(target.get(), 100, 5, "AB1", 3), 10);
    EXPECT_EQ(pixel(*target, 69, 6), 0);
    EXPECT_EQ(pixel(*target, 70, 6), 0xFFFF);
    EXPECT_EQ(pixel(*target, 99, 14), 0xFFFF);
    EXPECT_EQ(pixel(*target, 100, 6), 0);
    EXPECT_EQ(pixel(*target, 80, 4), 0);
    // Drawn left from 190, the third cell runs off the surface and is cut.
    EXPECT_EQ(text.drawLeft(target.get(), 190, 0, "XYZ", 3), 10);
    EXPECT_EQ(pixel(*target, 199, 0), 0xFFFF);

    // The HUD's colour reaches the glyphs, the key stays clear, and a reload keeps the colour:
    // every cell lit in its left half only.
    auto bmp = std::make_shared<plat::gfx2d::Bitmap>(10 * CRText::kCells, 10, 24);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10 * CRText::kCells; ++x) bmp->setColourAt(x, y, x % 10 < 5 ? 0xFFFFFF : 0);
    files.writeBitmap("text00.bmp", *bmp);
    text.open(files.root() + "/text.bmp");
    text.setColour(0x008800);
    target->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0x1234);
    text.drawLeft(target.get(), 0, 0, "A", 1);
    EXPECT_EQ(pixel(*target, 3, 3), 0x0440);
    EXPECT_EQ(pixel(*target, 7, 3), 0x1234);
    text.open(files.root() + "/text.bmp");
    text.drawLeft(target.get(), 20, 0, "A", 1);
    EXPECT_EQ(pixel(*target, 23, 3), 0x0440);
    EXPECT_EQ(pixel(*target, 27, 3), 0x1234);
}

// The sample strips are 8-bit files: on the HUD's 32-bit sheet in system memory the glyphs
// come out in the HUD's colour, the key clear.
TEST_F(Font, EightBitStripFilesDrawOnA32BitSheet) {
    imggen::IndexedImage img;
    img.width = 10 * CRText::kCells, img.height = 10;
    img.palette[1] = imggen::Rgb{255, 255, 255};
    img.pixels.assign(size_t(img.width * img.height), 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < img.width; ++x) img.pixels[size_t(y * img.width + x)] = x % 10 < 5 ? 1 : 0;
    files.write("text00.bmp", imggen::encodeBmp8(img));
    CRText text;
    text.open(files.root() + "/text.bmp");
    text.setColour(0x008800);
    surf::SurfaceDesc d;
    d.width = 64, d.height = 16;
    d.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
    d.format = surf::formatX888();
    d.formatGiven = true;
    std::shared_ptr<surf::Surface> sheet;
    ASSERT_EQ(CRUtils::directDraw->createSurface(d, sheet), surf::DD_OK);
    sheet->blt(nullptr, nullptr, nullptr, surf::DDBLT_COLORFILL, 0);
    text.selectSize(1);
    ASSERT_EQ(text.currentSize(), 0);
    text.matchTarget(sheet.get());
    EXPECT_EQ(text.currentSize(), 0);
    text.drawLeft(sheet.get(), 0, 0, "A", 1);
    surf::LockInfo li;
    sheet->lock(li, surf::DDLOCK_WAIT | surf::DDLOCK_READONLY);
    uint32_t lit = 0, clear = 0;
    std::memcpy(&lit, li.pixels + 3 * li.pitch + 3 * 4, 4);
    std::memcpy(&clear, li.pixels + 3 * li.pitch + 7 * 4, 4);
    sheet->unlock();
    EXPECT_EQ(lit & 0xFFFFFF, 0x008800u);
    EXPECT_EQ(clear & 0xFFFFFF, 0u);
}

}  // namespace
