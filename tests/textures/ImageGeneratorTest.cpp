#include <gmock/gmock.h>

#include <cstring>

#include "../renderer/RendererTestSupport.h"
#include "ImageCheck.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureCache.h"
#include "Projects/Objects/OBJECTSLAYER/CLTextureLoader.h"
#include "Recipe.h"
#include "platform/fs.h"

using ::testing::HasSubstr;

TEST(ImageGenerator, RecipeErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"fill FF0000\n", "x.img:1: a step before the first image"},
        {"image a.bmp 100 64\n", "x.img:1: sides must be powers of two"},
        {"picture a.bmp 800 0\n", "x.img:1: sides must be 1 to 4096"},
        {"image a.jpg 64 64\n", "x.img:1: every image path must end in .bmp, .tga, .pal or .cur"},
        {"image a.bmp b.tga 64 64\n", "all the same"},
        {"# c\nimage a.tga 32 32\nfill 12345\n", "x.img:3: fill needs a colour"},
        {"image a.tga 32 64\npuff 3 FFFFFFFF\n", "x.img:2: puff needs height = frames x width"},
        {"image a.tga 32 32\nswirl\n", "x.img:2: unknown step \"swirl\""},
    };
    for (const auto& c : cases) {
        std::vector<imggen::Recipe> out;
        std::string error;
        EXPECT_FALSE(imggen::runRecipes(c.text, "x.img", out, error)) << c.text;
        EXPECT_THAT(error, HasSubstr(c.message)) << c.text;
    }
}

TEST(ImageGenerator, ManyColoursKeepExactCyanAndBlack) {
    std::vector<imggen::Recipe> out;
    std::string error;
    ASSERT_TRUE(imggen::runRecipes("image a.bmp 64 64\ngradient horizontal 000000 FFFFFF\nnoise 1 30\nkey 0 0 4 4\n"
                                   "rect 60 60 4 4 000000\n",
                                   "x.img", out, error))
        << error;
    const imggen::IndexedImage img = imggen::toIndexed(out[0].image);
    EXPECT_EQ(img.palette[img.pixels[0]], (imggen::Rgb{0, 255, 255}));
    EXPECT_EQ(img.palette[img.pixels[63 * 64 + 63]], (imggen::Rgb{0, 0, 0}));
}

class ImageGeneratorLoadTest : public RendererTest {};

// Every sample recipe reads back through the renderer's readers, and a keyed bitmap is
// transparent where the recipe put cyan.
TEST_F(ImageGeneratorLoadTest, SampleImagesReadBackAndLoad) {
    std::vector<imggen::Recipe> all;
    std::string error;
    for (const char* f : {"models.img", "terrain.img", "effects.img"}) {
        std::string text;
        ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/images/" + f, text)) << f;
        ASSERT_TRUE(imggen::runRecipes(text, f, all, error)) << error;
    }
    ASSERT_GE(all.size(), 10u);
    for (const imggen::Recipe& r : all) {
        std::string bytes, why;
        ASSERT_TRUE(imggen::encodeRecipe(r, bytes, error)) << error;
        EXPECT_TRUE(imggen::checkImage(r, bytes, why)) << r.paths[0] << ": " << why;
    }
    ASSERT_TRUE(imggen::runRecipes("image keyed.bmp 8 8\nfill 406080\nkey 2 2 2 2\n", "k.img", all, error));
    std::string bytes;
    ASSERT_TRUE(imggen::encodeRecipe(all.back(), bytes, error));
    write("keyed.bmp", bytes);
    write("tgen.ini", "[Render]\r\nWriteLog=1\r\n3DObjectsDir=.\r\n");
    ASSERT_TRUE(openScreen() && api->init(path("tgen.ini").c_str()));
    std::string name = "keyed.bmp";
    CLTextureLoader::loadTexture(name);
    TextureCacheEntry* e = CLTextureCache::find(name);
    ASSERT_TRUE(e);
    plat::surf::LockInfo lk;
    ASSERT_EQ(e->surface()->lock(lk, plat::surf::DDLOCK_READONLY), plat::surf::DD_OK);
    uint16_t keyed, plain;
    std::memcpy(&keyed, lk.pixels + 2 * lk.pitch + 4, 2);
    std::memcpy(&plain, lk.pixels, 2);
    e->surface()->unlock();
    EXPECT_EQ(keyed, 0);
    EXPECT_EQ(plain, uint16_t((0x40 >> 3) << 11 | (0x60 >> 2) << 5 | (0x80 >> 3)));
}

// The ground detail texture as the renderer holds it, through the loader (4-4-4-4 for an image
// with alpha): lighter and darker grain alike, and no plateau of one value. Rounded to the four
// alpha bits texel by texel, a grain all of the lighter side fell into flat patches with stepped
// rims that filled the view right above the ground.
TEST_F(ImageGeneratorLoadTest, TheGroundDetailKeepsItsGrainInTheLoadedFormat) {
    std::string text, error;
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/images/terrain.img", text));
    std::vector<imggen::Recipe> all;
    ASSERT_TRUE(imggen::runRecipes(text, "terrain.img", all, error)) << error;
    const imggen::Recipe* noise = nullptr;
    for (const imggen::Recipe& r : all)
        if (r.paths[0].ends_with("Noise.tga")) noise = &r;
    ASSERT_TRUE(noise);
    std::string bytes;
    ASSERT_TRUE(imggen::encodeRecipe(*noise, bytes, error)) << error;
    write("Noise.tga", bytes);
    write("tgen.ini", "[Render]\r\nWriteLog=1\r\n3DObjectsDir=.\r\n");
    ASSERT_TRUE(openScreen() && api->init(path("tgen.ini").c_str()));
    std::string name = "Noise.tga";
    CLTextureLoader::loadTexture(name);
    TextureCacheEntry* e = CLTextureCache::find(name);
    ASSERT_TRUE(e);
    const plat::surf::PixelFormat f = e->surface()->desc().format;
    ASSERT_EQ(f.aMask, 0xF000u) << "an image with alpha loads as 4-4-4-4";
    const int n = e->surface()->width();
    std::vector<uint16_t> t(size_t(n) * n);
    plat::surf::LockInfo lk;
    ASSERT_EQ(e->surface()->lock(lk, plat::surf::DDLOCK_READONLY), plat::surf::DD_OK);
    for (int y = 0; y < n; ++y) std::memcpy(&t[size_t(y) * n], lk.pixels + size_t(y) * lk.pitch, size_t(n) * 2);
    e->surface()->unlock();
    int lighter = 0, darker = 0;
    for (const uint16_t v : t)
        if (v & 0xF000) ++((v & 0x0FFF) ? lighter : darker);
    EXPECT_GT(darker, n * n / 4);
    EXPECT_GT(lighter, n * n / 4);
    // A patch shows as flat where a 4 x 4 square of texels holds one value that is not fully
    // transparent (those leave the ground as it is): dithered grain has almost none (0.1 %),
    // the rounded grain had one in two.
    int squares = 0, flat = 0;
    for (int y = 0; y + 4 <= n; ++y)
        for (int x = 0; x + 4 <= n; ++x) {
            const uint16_t first = t[size_t(y) * n + size_t(x)];
            bool same = true, shows = false;
            for (int k = 0; k < 16; ++k) {
                const uint16_t v = t[size_t(y + k / 4) * n + size_t(x + k % 4)];
                same &= v == first;
                shows |= (v & 0xF000) != 0;
            }
            squares += shows;
            flat += shows && same;
        }
    EXPECT_LT(flat, squares / 50) << flat << " flat squares of " << squares;
}
