/*
 * Checks the readers that the skins are built on: ini text into colours, rectangles and points,
 * text into integers, and bitmap specs into slices that may share one bitmap through a cache. The
 * fixture writes an ini of good and malformed values and a small atlas whose colours encode their
 * own coordinates, so a pixel read through a slice shows where it was cut.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinValues.h"

using namespace uitest;

namespace {

class SkinValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeText("values.ini",
                  "[V]\r\n"
                  "white=255, 255, 255\r\n"
                  "spaces=255 255 255\r\n"
                  "short=10,20\r\n"
                  "rect=1 2,3\t4\r\n"
                  "three=1 2 3\r\n"
                  "point=7,8\r\n"
                  "big=99999999999,-99999999999,2147483648,0\r\n"
                  "empty=\r\n");
        // Red is 10 * x and green 10 * y, so atlas pixel (2, 3) reads as 20, 30, 0.
        writeBmp("atlas one.bmp", 8, 6, [](int x, int y) { return g2::rgb(x * 10, y * 10, 0); });
    }
};

TEST_F(SkinValuesTest, ColoursSplitAtCommasButNotAtSpaces) {
    skin::Colour c = 1;
    EXPECT_TRUE(readIniColor(c, "values.ini", "V", "white"));
    EXPECT_EQ(c, g2::rgb(255, 255, 255));
    // Without commas the text is a single field; its number ends at the first space, giving 255
    // and two zeros. The reader returns false but still stores what it found.
    EXPECT_FALSE(readIniColor(c, "values.ini", "V", "spaces"));
    EXPECT_EQ(c, g2::rgb(255, 0, 0));
    EXPECT_FALSE(readIniColor(c, "values.ini", "V", "short"));
    EXPECT_EQ(c, g2::rgb(10, 20, 0));
    EXPECT_FALSE(readIniColor(c, "values.ini", "V", "missing"));
    EXPECT_EQ(c, 0u);
    EXPECT_FALSE(readIniColor(c, "values.ini", "V", "empty"));
}

TEST_F(SkinValuesTest, RectanglesNeedFourNumbersAndSaturate) {
    // Starts nonzero so that a failed read can be seen to reset it.
    ui::Rect r{9, 9, 9, 9};
    EXPECT_TRUE(readIniRect(r, "values.ini", "V", "rect"));
    EXPECT_EQ(r, (ui::Rect{1, 2, 3, 4}));
    // Unlike the colour reader, a short rectangle keeps none of its numbers.
    EXPECT_FALSE(readIniRect(r, "values.ini", "V", "three"));
    EXPECT_EQ(r, ui::Rect{});
    EXPECT_TRUE(readIniRect(r, "values.ini", "V", "big"));
    EXPECT_EQ(r, (ui::Rect{INT32_MAX, INT32_MIN, INT32_MAX, 0}));
    ui::Point p{5, 5};
    EXPECT_TRUE(readIniPoint(p, "values.ini", "V", "point"));
    EXPECT_EQ(p, (ui::Point{7, 8}));
    EXPECT_FALSE(readIniPoint(p, "values.ini", "V", "empty"));
    EXPECT_EQ(p, ui::Point{});
}

TEST_F(SkinValuesTest, NumbersFollowTheToolkitRule) {
    // Leading blanks and one sign are accepted, reading stops at the first non-digit, no digits
    // give 0, and values too large for 32 bits stop at the nearest limit.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"  42abc", 42}, {"-7", -7}, {"+3", 3}, {"abc", 0}, {"", 0}, {"-", 0}, {"99999999999999999999", INT32_MAX},
                 {"-2147483648", INT32_MIN}, {"-99999999999999", INT32_MIN}};
    for (const auto& c : cases) EXPECT_EQ(skin::parseInt(c.text), c.value) << c.text;
}

TEST_F(SkinValuesTest, ASpecWithoutNumbersIsTheWholeBitmapAndNumbersCutASlice) {
    SkinBitmap whole, part, corner;
    ASSERT_TRUE(whole.load(nullptr, "atlas one.bmp"));  // the space belongs to the name
    EXPECT_EQ(whole.getRect(), (ui::Rect{0, 0, 8, 6}));
    ASSERT_TRUE(part.load(nullptr, "atlas one.bmp,1,2,3,4"));
    EXPECT_EQ(part.getRect(), (ui::Rect{1, 2, 3, 4}));
    // Slice coordinates count from the slice's corner, so (0, 0) is atlas pixel (1, 2).
    EXPECT_EQ(part.colourAt(0, 0), g2::rgb(10, 20, 0));
    // Numbers past the bitmap are kept inside it; a lone left and top makes an empty slice.
    ASSERT_TRUE(corner.load(nullptr, "atlas one.bmp,5,5,900,-3"));
    // Right 900 is cut to the atlas width 8; bottom -3 is raised to the top 5, leaving height 0
    // rather than a negative one.
    EXPECT_EQ(corner.getRect(), (ui::Rect{5, 5, 8, 5}));
    ASSERT_TRUE(corner.load(nullptr, "atlas one.bmp,2,3"));
    EXPECT_EQ(corner.width(), 0);
    // An uncached copy is a bitmap of its own that outlives the original.
    SkinBitmap copy;
    copy.assign(part);
    part.release();
    EXPECT_EQ(copy.colourAt(1, 1), g2::rgb(20, 30, 0));
}

TEST_F(SkinValuesTest, TheCacheSharesOneBitmapPerNameUntilTheLastSliceGoes) {
    // Declared before the slices, so it is destroyed after them; a and other still hold bitmaps
    // when the test ends.
    BitmapCache cache;
    SkinBitmap a, b, other;
    ASSERT_TRUE(a.load(&cache, "atlas one.bmp,0,0,2,2"));
    ASSERT_TRUE(b.load(&cache, "atlas one.bmp,2,2,4,4"));
    EXPECT_EQ(a.bitmap(), b.bitmap());
    EXPECT_EQ(cache.users("atlas one.bmp"), 2);
    // The copy constructor counts as a further user, so the bitmap needs one more release before
    // it goes.
    SkinBitmap copy(a);
    EXPECT_EQ(cache.users("atlas one.bmp"), 3);
    a.release();
    copy.release();
    EXPECT_EQ(b.colourAt(0, 0), g2::rgb(20, 20, 0));
    b.release();
    EXPECT_EQ(cache.size(), 0u);
    // Case-different spellings are two entries; a missing file makes none.
    ASSERT_TRUE(a.load(&cache, "atlas one.bmp"));
    // Both loads succeed though one spelling was written: finding the file ignores case, the
    // cache's key does not.
    ASSERT_TRUE(other.load(&cache, "ATLAS ONE.bmp"));
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_NE(a.bitmap(), other.bitmap());
    SkinBitmap missing;
    EXPECT_FALSE(missing.load(&cache, "nothing.bmp,1,2,3,4"));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.getRect(), ui::Rect{});
    EXPECT_EQ(cache.size(), 2u);
    // A bitmap the cache does not hold is left alone.
    auto stranger = std::make_shared<g2::Bitmap>(2, 2, 24);
    EXPECT_EQ(cache.addRef(stranger), nullptr);
    cache.release(stranger);
    EXPECT_EQ(cache.size(), 2u);
}

TEST_F(SkinValuesTest, ABadBitmapFileLeavesAnEmptySlice) {
    // The file has the BMP signature but ends before its header is complete.
    writeText("short.bmp", "BM\x10\x00");
    BitmapCache cache;
    SkinBitmap s;
    EXPECT_FALSE(s.load(&cache, "short.bmp"));
    EXPECT_FALSE(s);
    EXPECT_EQ(cache.size(), 0u);
    // Commas alone leave an empty file name.
    EXPECT_FALSE(s.load(&cache, ",,,"));
}

}  // namespace
