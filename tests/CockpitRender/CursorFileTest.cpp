/*
 * Checks the cursor code both ways: recipe text becomes .cur bytes through imggen, and
 * decodeCursor reads them back. Damaged copies of such bytes must be refused, and the last test
 * works on the cursor state that the whole process shares, so it puts that back when done.
 */
#include <gtest/gtest.h>

#include "ImageWriter.h"
#include "Recipe.h"
#include "platform/video/cursor.h"

namespace {

TEST(CursorFile, WriterAndReaderAgree) {
    std::vector<imggen::Recipe> recipes;
    std::string error;
    ASSERT_TRUE(imggen::runRecipes("picture Normal.cur 32 32\nfill 00000000\nrect 0 0 4 2 FFFF8000\nhotspot 3 1\n",
                                   "test", recipes, error))
        << error;
    std::string bytes;
    ASSERT_TRUE(imggen::encodeRecipe(recipes[0], bytes, error));
    auto c = plat::ui::decodeCursor(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->width, 32);
    EXPECT_EQ(c->height, 32);
    EXPECT_EQ(c->hotX, 3);
    EXPECT_EQ(c->hotY, 1);
    // Pixels run row by row, 32 to a row. Index 32 + 3 is column 3 of row 1, the last pixel of the
    // 4 x 2 rectangle; 4 and 64 lie just past its right and bottom edges, where alpha stays 0.
    EXPECT_EQ(c->argb[0], 0xFFFF8000u);
    EXPECT_EQ(c->argb[32 + 3], 0xFFFF8000u);
    EXPECT_EQ(c->argb[4] >> 24, 0u);
    EXPECT_EQ(c->argb[32 * 2] >> 24, 0u);
}

TEST(CursorFile, BadFilesAreRefusedWithAReason) {
    std::vector<imggen::Recipe> recipes;
    std::string error, bytes, why;
    ASSERT_TRUE(imggen::runRecipes("picture a.cur 16 16\nfill FFFFFFFF\n", "test", recipes, error));
    ASSERT_TRUE(imggen::encodeRecipe(recipes[0], bytes, error));
    auto decode = [&](const std::string& b) {
        why.clear();
        return plat::ui::decodeCursor(reinterpret_cast<const uint8_t*>(b.data()), b.size(), &why);
    };
    EXPECT_TRUE(decode(bytes));
    EXPECT_FALSE(decode(bytes.substr(0, bytes.size() - 10)));
    EXPECT_FALSE(why.empty());
    std::string icon = bytes;
    icon[2] = 1;  // an icon, not a cursor
    EXPECT_FALSE(decode(icon));
    std::string huge = bytes;
    // Sets the low bytes of the image header's width to 0x7FFF (32767), past the 6-byte file
    // header and one 16-byte directory entry.
    huge[6 + 16 + 4] = char(0xFF), huge[6 + 16 + 5] = char(0x7F);
    EXPECT_FALSE(decode(huge));
    EXPECT_FALSE(decode(""));
    EXPECT_FALSE(plat::ui::loadCursorFile("/nonexistent/x.cur", &why));
}

TEST(CursorFile, ShowCountAndCurrentCursor) {
    const bool before = plat::ui::cursorShown();
    plat::ui::showCursor(false);
    EXPECT_FALSE(plat::ui::cursorShown());
    plat::ui::showCursor(true);
    EXPECT_EQ(plat::ui::cursorShown(), before);
    auto c = std::make_shared<plat::ui::Cursor>();
    plat::ui::setCursor(c);
    EXPECT_EQ(plat::ui::currentCursor(), c);
    plat::ui::setCursor(nullptr);
}

}  // namespace
