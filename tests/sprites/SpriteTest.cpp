/*
 * Tests the sprite store on the recording device, from cutting strip images into frame textures,
 * through binding animations to numbered slots, to the quad drawn for a sprite. The loading tests
 * write small images into the models folder, load them through the store, then check the
 * animation, the texture cache and the log. The drawing tests share a four-frame strip and fixed
 * clip planes, projection scale and fog, so the expected values can be worked out by hand. start()
 * has to succeed before anything is loaded, because it creates the store.
 */
#include <cmath>

#include "Recipe.h"
#include "SpriteTestSupport.h"
#include "platform/fs.h"

using ::testing::HasSubstr;
using ::testing::Not;

// Leaves start() to each test, since some script the device's formats or pass extra settings
// first.
class SpriteTest : public SpriteFixture {};

// A count of 0 means square frames: 640 / 64 = 10. A strip wider than high, where 64 / 128 would
// give 0, is still one frame. A given count wins over the shape: 32 x 128 with count 2 gives
// frames 64 high, not four squares.
TEST_F(SpriteTest, StripsAreCutIntoFramesNamedAfterTheFile) {
    ASSERT_TRUE(start());
    const struct {
        const char* file;
        int w, h, count;
        int frames, frameW, frameH;
    } cases[] = {
        {"smoke3.pal", 64, 640, 0, 10, 64, 64},
        {"wide.pal", 128, 64, 0, 1, 128, 64},
        {"two.tga", 32, 128, 2, 2, 32, 64},
        {"one.pal", 16, 64, 1, 1, 16, 64},
    };
    // Each case needs an id of its own, because loading a known id returns the earlier animation.
    int id = 1;
    for (const auto& c : cases) {
        strip(c.file, c.w, c.h);
        SpriteAnimation* a = sprites->loadAnimation(nullptr, c.file, id, 2.5f, c.count);
        ASSERT_NE(a, nullptr) << c.file;
        EXPECT_EQ(a->frameCount, c.frames) << c.file;
        EXPECT_EQ(a->frameWidth, c.frameW) << c.file;
        EXPECT_EQ(a->frameHeight, c.frameH) << c.file;
        EXPECT_EQ(a->id, id);
        EXPECT_FLOAT_EQ(a->size, 2.5f);
        EXPECT_EQ(sprites->firstAnimation(), a);  // newest first
        EXPECT_EQ(sprites->findAnimation(id), a);
        for (int i = 0; i < c.frames; ++i) {
            // Frames are cached under the file name plus their number, smoke3.pal0 to smoke3.pal9
            // for the first case.
            TextureCacheEntry* t = CLTextureCache::find(std::string(c.file) + std::to_string(i));
            ASSERT_NE(t, nullptr) << c.file << i;
            EXPECT_EQ(a->frames[i], t);
            EXPECT_EQ(t->surface()->width(), c.frameW);
            EXPECT_EQ(t->surface()->height(), c.frameH);
            EXPECT_TRUE(t->alpha);
        }
        // The name one past the last frame has to be unknown, which shows that no extra frame was
        // cut.
        EXPECT_EQ(CLTextureCache::find(std::string(c.file) + std::to_string(c.frames)), nullptr);
        ++id;
    }
    EXPECT_EQ(sprites->findAnimation(99), nullptr);
}

TEST_F(SpriteTest, BadStripsAreRefusedWithALogLine) {
    ASSERT_TRUE(start());
    // 1920 / 64 = 30 frames, which is already too many. The strip of width 0 fails earlier, when
    // its surface is created.
    strip("big.pal", 64, 1920);
    strip("empty.pal", 0, 640);
    EXPECT_EQ(sprites->loadAnimation(nullptr, "big.pal", 1, 1, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr("Animation big.pal has too many frames (30)."));
    EXPECT_EQ(sprites->loadAnimation(nullptr, "empty.pal", 2, 1, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr(R"(Failed to create surface (0x640) for texture "models\empty.pal")"));
    EXPECT_EQ(sprites->loadAnimation(nullptr, nullptr, 3, 1, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr("In order to load an animation from file you must specify file name."));
    EXPECT_EQ(sprites->loadAnimation(nullptr, "missing.pal", 4, 1, 0), nullptr);
    // Frames that are not powers of two cannot become textures: the cut fails.
    strip("odd.pal", 48, 96);
    // The count is acceptable here, 96 / 48 = 2; it is the 48 x 48 frame size that is refused.
    EXPECT_EQ(sprites->loadAnimation(nullptr, "odd.pal", 5, 1, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr("Failed to devide animation odd.pal to frames."));
    // A failed cut must leave no frame in the cache and, as the next check shows, no animation in
    // the list.
    EXPECT_EQ(CLTextureCache::find("odd.pal0"), nullptr);
    EXPECT_EQ(sprites->firstAnimation(), nullptr);
}

TEST_F(SpriteTest, ASecondLoadOfAnIdAnswersTheFirstWithoutReading) {
    ASSERT_TRUE(start());
    strip("smoke3.pal", 32, 64);
    SpriteAnimation* a = sprites->loadAnimation(nullptr, "smoke3.pal", 202, 1, 0);
    ASSERT_NE(a, nullptr);
    // The id is looked up before the file: other.pal does not exist, yet the log never mentions
    // it. The new size of 9 is ignored too.
    EXPECT_EQ(sprites->loadAnimation(nullptr, "other.pal", 202, 9, 0), a);
    EXPECT_THAT(log(), HasSubstr("Animation ID 202 already exist."));
    EXPECT_THAT(log(), Not(HasSubstr("other.pal")));
    EXPECT_FLOAT_EQ(a->size, 1.0f);
    EXPECT_EQ(a->next, nullptr);
}

TEST_F(SpriteTest, WithoutAnAlphaFormatTheBitmapOfTheNameIsLoaded) {
    // Neither of these formats has alpha. They are scripted before start() so that the renderer
    // comes up with them.
    plat::d3d::script().textureFormats = {plat::surf::format565(), plat::surf::format555()};
    ASSERT_TRUE(start());
    imggen::IndexedImage img;
    img.width = 16, img.height = 32;
    img.pixels.assign(16 * 32, 1);
    write("models/fire.bmp", imggen::encodeBmp8(img));
    // Only fire.bmp exists, so the load succeeds only if the extension is swapped. The 16 x 32
    // bitmap gives two frames, cached as fire.bmp0 and fire.bmp1.
    SpriteAnimation* a = sprites->loadAnimation(nullptr, "fire.tga", 1, 1, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->frameCount, 2);
    EXPECT_NE(CLTextureCache::find("fire.bmp1"), nullptr);
    EXPECT_FALSE(a->frames[0]->alpha);
    // Without a dot there is no extension to swap, so the name is refused.
    EXPECT_EQ(sprites->loadAnimation(nullptr, "fire", 2, 1, 0), nullptr);
    EXPECT_THAT(log(), HasSubstr("Animation FileName fire has no extension."));
}

TEST_F(SpriteTest, SubDirectoriesAreAppendedToTheObjectsFolder) {
    ASSERT_TRUE(start());
    std::filesystem::create_directories(path("models/fx"));
    imggen::ArgbImage img;
    img.width = 16, img.height = 16;
    img.pixels.assign(256, 0xFFFFFFFFu);
    write("models/fx/a.pal", imggen::encodePal(img));
    // The sub directory brings its own trailing backslash, giving models\fx\a.pal.
    EXPECT_NE(sprites->loadAnimation("fx\\", "a.pal", 1, 1, 0), nullptr);
}

TEST_F(SpriteTest, SlotsBindAnimationsAndForgetThemWhenTheyGo) {
    ASSERT_TRUE(start());
    strip("a.pal", 16, 32);
    SpriteAnimation* a = sprites->loadAnimation(nullptr, "a.pal", 1, 1, 0);
    ASSERT_NE(a, nullptr);
    // Valid slots are 0 to 48; these two lie just outside.
    for (int slot : {49, -1}) EXPECT_FALSE(sprites->associate(a, slot, 1, 1));
    EXPECT_THAT(log(), HasSubstr("Cannot associate: AnimAssociation is illegal"));
    // Never loaded by the store, so it is not in the store's list.
    SpriteAnimation stranger;
    EXPECT_FALSE(sprites->associate(&stranger, 3, 1, 1));
    EXPECT_THAT(log(), HasSubstr("Cannot associate: AnimPt object corrupt"));
    EXPECT_TRUE(sprites->associate(a, 0, 5.4f, 150));
    EXPECT_TRUE(sprites->associate(a, 48, 0.2f, 5));
    // The longest time of all bindings, here 5.4 against 0.2.
    EXPECT_FLOAT_EQ(sprites->longestTime(), 5.4f);
    // An illegal slot answers null, while a legal but empty one answers an association whose
    // animation is null.
    EXPECT_EQ(sprites->association(49), nullptr);

    EXPECT_FALSE(sprites->removeAnimation(&stranger));
    EXPECT_THAT(log(), HasSubstr("Animation object to remove currupted."));
    EXPECT_TRUE(sprites->removeAnimation(a));
    // Both bindings lose their pointer, so no slot refers to the removed animation. The times
    // stay, and the longest time is not worked out again.
    for (int slot : {0, 48}) EXPECT_EQ(sprites->association(slot)->animation, nullptr);
    EXPECT_FLOAT_EQ(sprites->association(0)->time, 5.4f);
    EXPECT_FLOAT_EQ(sprites->longestTime(), 5.4f);
    EXPECT_EQ(CLTextureCache::find("a.pal0"), nullptr);
    EXPECT_FALSE(sprites->isAnimation(a));
    EXPECT_FALSE(sprites->removeAnimation(a));  // empty list
}

namespace {
// The file names the built-in table asks for when the settings name no others.
const char* const kEffectFiles[] = {"AirExp1.pal", "smoke3.pal", "smokeseg.pal", "trail.pal", "missFLR.pal",
                                    "chaff.pal", "w_splash.pal", "g_splash.pal", "w_circle.pal", "g_circle.pal",
                                    "cloudSingle.tga", "hail.tga", "snow.tga", "Rain.tga", "GroundFlame.tga",
                                    "lens5.tga", "Moon128.tga", "afterburn.pal", "engine.pal", "gunFire.pal",
                                    "gunBullet.pal", "gunHaze.pal", "light32.pal", "lightBeam.tga"};
}  // namespace

TEST_F(SpriteTest, TheBuiltInAnimationsFillTheirSlots) {
    ASSERT_TRUE(start("LoadAnimations=0\r\n"));
    for (const char* f : kEffectFiles) strip(f, 16, 64);
    BuiltInAnimations extra;
    // LoadAnimations=0 switches the loading off: the answer is false and the store stays empty,
    // although the strips are there.
    EXPECT_FALSE(sprites->loadBuiltInAnimations(path("tgen.ini"), extra));
    EXPECT_EQ(sprites->firstAnimation(), nullptr);

    // The smoke trail names a file that is not there: its four slots stay empty.
    write("tgen.ini", "[Render]\r\n3DObjectsDir=models\r\n[3DModels]\r\nSmokeTrail=gone.pal\r\n");
    // The rewritten settings no longer switch loading off. One missing file does not make the
    // whole load fail.
    ASSERT_TRUE(sprites->loadBuiltInAnimations(path("tgen.ini"), extra));
    // One animation can fill several slots with different sizes and times: 201 is 150 for 1.2 s in
    // slot 0, but 5 for 0.2 s in slot 23.
    const struct {
        int slot, id;
        float size, time;
    } filled[] = {{0, 201, 150.0f, 1.2f}, {23, 201, 5.0f, 0.2f},  {1, 203, 10.0f, 0.7f}, {22, 203, 3.5f, 0.33f},
                  {8, 204, 0.2f, 1.0f},   {6, 204, 3.6f, 4.0f},   {11, 205, 1, 1},       {16, 210, 1, 0.8f},
                  {27, 215, 1, 1.4f}};
    for (const auto& f : filled) {
        const AnimAssociation* s = sprites->association(f.slot);
        ASSERT_NE(s->animation, nullptr) << f.slot;
        EXPECT_EQ(s->animation->id, f.id) << f.slot;
        EXPECT_FLOAT_EQ(s->size, f.size) << f.slot;
        EXPECT_FLOAT_EQ(s->time, f.time) << f.slot;
    }
    // Slots 2, 3, 9 and 10 are those of the missing smoke trail. Slot 28 is filled by the sample
    // strips in the next test but not by the files written here; the others have no built-in
    // animation.
    for (int slot : {2, 3, 9, 10, 28, 18, 19, 20, 29, 48}) EXPECT_EQ(sprites->association(slot)->animation, nullptr) << slot;
    EXPECT_FLOAT_EQ(sprites->longestTime(), 4.8f);  // slot 3's 5.4 went with the smoke trail
    EXPECT_EQ(sprites->findAnimation(201)->size, 150.0f);
    ASSERT_NE(extra.lensFlare, nullptr);
    // The strips are 16 x 64, so square frames give four.
    EXPECT_EQ(extra.lensFlare->frameCount, 4);
    EXPECT_EQ(extra.gunFire->frameCount, 1);  // given, not from the strip
    EXPECT_EQ(extra.lightBeam->id, 259);
    EXPECT_EQ(extra.moon->id, 251);
    EXPECT_NE(extra.lightHalo, nullptr);
    EXPECT_NE(extra.afterBurn, nullptr);
    EXPECT_NE(extra.engine, nullptr);
    EXPECT_NE(extra.gunBullet, nullptr);
    EXPECT_NE(extra.gunHaze, nullptr);

    // The old store has to go first. Assigning directly would build the new one while the old
    // still held its frames in the shared texture cache.
    sprites.reset();
    sprites = std::make_unique<CLSprite>("models\\");
    write("tgen.ini", "[Render]\r\n3DObjectsDir=models\r\n");
    // The pointers in extra belonged to the old store and are stale until this load fills them
    // again.
    ASSERT_TRUE(sprites->loadBuiltInAnimations(path("tgen.ini"), extra));
    EXPECT_FLOAT_EQ(sprites->longestTime(), 5.4f);
    for (int slot : {2, 3, 9, 10}) EXPECT_EQ(sprites->association(slot)->animation->id, 202);
}

// The sample strips the generator writes into the run tree give every built-in animation.
TEST_F(SpriteTest, TheSampleStripsFillEverySlotOfTheTable) {
    ASSERT_TRUE(start("LoadAnimations=0\r\n"));
    std::string text, error;
    ASSERT_TRUE(plat::fs::readFile(std::string(VEXA_SOURCE_DIR) + "/data/images/effects.img", text));
    std::vector<imggen::Recipe> recipes;
    ASSERT_TRUE(imggen::runRecipes(text, "effects.img", recipes, error)) << error;
    for (const imggen::Recipe& r : recipes) {
        std::string bytes;
        ASSERT_TRUE(imggen::encodeRecipe(r, bytes, error)) << error;
        const std::string& p = r.paths[0];
        // Keeps only what follows the last backslash. Without one, rfind() gives npos, and npos +
        // 1 wraps to 0, so the whole name is used.
        write("models/" + p.substr(p.rfind('\\') + 1), bytes);
    }
    write("tgen.ini", "[Render]\r\n3DObjectsDir=models\r\n");
    BuiltInAnimations extra;
    ASSERT_TRUE(sprites->loadBuiltInAnimations(path("tgen.ini"), extra));
    for (int slot = 0; slot < CLSprite::kSlots; ++slot) {
        // Slots 0 to 17 and 21 to 28 are filled; 18 to 20 and 29 to 48 stay empty.
        const bool used = slot < 18 || (slot > 20 && slot < 29);
        EXPECT_EQ(sprites->association(slot)->animation != nullptr, used) << slot;
    }
    for (SpriteAnimation* a : {extra.lensFlare, extra.moon, extra.afterBurn, extra.engine, extra.gunFire,
                               extra.gunBullet, extra.gunHaze, extra.lightHalo, extra.lightBeam})
        ASSERT_NE(a, nullptr);
    EXPECT_GT(sprites->findAnimation(215)->frameCount, 7);  // the ground flame flickers
    EXPECT_GE(extra.lensFlare->frameCount, 3);
    for (SpriteAnimation* a = sprites->firstAnimation(); a; a = a->next) {
        // drawSprite() uses one half size for both directions, so a frame that is not square would
        // look stretched.
        EXPECT_EQ(a->frameWidth, a->frameHeight) << a->id;
        EXPECT_LT(a->frameCount, 30) << a->id;
    }
    EXPECT_THAT(log(), Not(HasSubstr("Sprite")));
}

// Starts the renderer and loads a 16 x 64 strip as four frames with a size of 3. The planes, scale
// and fog are set after start(), so its own values cannot replace them.
class SpriteDrawTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        ASSERT_TRUE(start());
        strip("s.pal", 16, 64);
        anim = sprites->loadAnimation(nullptr, "s.pal", 1, 3.0f, 0);
        ASSERT_NE(anim, nullptr);
        CLDevice::nearPlane = 2.0f;
        CLDevice::farPlane = 1000.0f;
        CLDevice::projectionScale = 600.0f;
        theRenderOptions.fogStart = 100.0f;
        theRenderOptions.fogEnd = 600.0f;
        // Drops what start-up and loading recorded, so that draws() counts only the test's own
        // sprites.
        plat::d3d::clearRecorded();
    }
    SpriteAnimation* anim = nullptr;
};

TEST_F(SpriteDrawTest, TheDepthRangeAndTheHalfSizeDecideWhetherASpriteIsDrawn) {
    // h = 600 / depth x size x 0.35
    const struct {
        // Both planes still count as inside. At depth 1000 a size of 10 gives h = 2.1, so the
        // sprite at 1000.01 is refused for its depth alone. The smallest half size drawn is 0.5.
        float depth, size;
        bool drawn;
    } cases[] = {{2.0f, 1, true}, {1000.0f, 10, true}, {1.99f, 1, false}, {1000.01f, 10, false},
                 {420.0f, 0.98f, false} /* h = 0.49 */, {420.0f, 1.0f, true} /* h = 0.5 */};
    int expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(sprites->drawSprite(anim, 320, 240, c.depth, c.size, 0xFFFFFFFF, 0, 0), c.drawn) << c.depth;
        expected += c.drawn;
    }
    // A refused sprite must leave no draw on the device, as well as answering false.
    EXPECT_EQ(draws(), expected);
    EXPECT_FALSE(sprites->drawSprite(nullptr, 320, 240, 10, 1, 0xFFFFFFFF, 0, 0));
}

TEST_F(SpriteDrawTest, TheQuadIsTheSquareAroundThePointTurnedByTheRoll) {
    CLDevice::primitiveCount = 0;
    ASSERT_TRUE(sprites->drawSprite(anim, 300, 200, 50, 10, 0x80112233, 2, 0));
    const plat::d3d::TLVertex* q = sprites->quad();
    const float h = 600.0f / 50 * 10 * 0.35f;  // 42
    const float expect[4][2] = {{300 - h, 200 - h}, {300 + h, 200 - h}, {300 + h, 200 + h}, {300 - h, 200 + h}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(q[i].sx, expect[i][0], 1e-3) << i;
        EXPECT_NEAR(q[i].sy, expect[i][1], 1e-3) << i;
        // Depth runs from 0 at the near plane to 1 at the far plane; at 50 it is 1000 / 998 x
        // 0.96, about 0.962.
        EXPECT_NEAR(q[i].sz, 1000.0f / 998.0f * (1 - 2.0f / 50), 1e-6);
        EXPECT_FLOAT_EQ(q[i].rhw, 1.0f / 50);
        EXPECT_EQ(q[i].diffuse, 0x80112233u);
        EXPECT_EQ(q[i].specular, 0xFF000000u);  // nearer than the fog start
    }
    // Corner 2 is the bottom right one, so it takes the far end of the texture both ways.
    EXPECT_FLOAT_EQ(q[2].u, 1);
    EXPECT_FLOAT_EQ(q[2].v, 1);
    EXPECT_EQ(CLDevice::primitiveCount, 6);
    EXPECT_EQ(CLTextureCache::current(), anim->frames[2]);
    // Sprites are translucent; writing their depth would hide things drawn later behind them.
    EXPECT_FALSE(CLDevice::zWriteState);
    EXPECT_THAT(plat::d3d::recordedText(), HasSubstr("draw TRIANGLEFAN fvf=0x1C4 vertices=4"));

    // A quarter turn of the camera: the first corner moves from top left to bottom left.
    sprites->setRoll(3.14159265f / 2);
    // A quarter turn takes an offset (x, y) to (y, -x), so (-42, -42) becomes (-42, 42). The
    // second quarter turn below takes that to (42, 42).
    ASSERT_TRUE(sprites->drawSprite(anim, 300, 200, 50, 10, 0xFFFFFFFF, 0, 0));
    EXPECT_NEAR(sprites->quad()[0].sx, 300 - h, 1e-3);
    EXPECT_NEAR(sprites->quad()[0].sy, 200 + h, 1e-3);
    // An angle of its own adds to the roll: a further quarter turn.
    ASSERT_TRUE(sprites->drawSprite(anim, 300, 200, 50, 10, 0xFFFFFFFF, 0, 3.14159265f / 2));
    EXPECT_NEAR(sprites->quad()[0].sx, 300 + h, 1e-3);
    EXPECT_NEAR(sprites->quad()[0].sy, 200 + h, 1e-3);
}

TEST_F(SpriteDrawTest, FogAndNightVisionShadeTheSprite) {
    // The specular alpha falls in a line from 255 at the fog start to 0 at its end and is clamped
    // outside: at 350 it is (600 - 350) / 500 x 255 = 127.5, cut to 127.
    const struct {
        float depth;
        uint32_t alpha;
    } fog[] = {{50, 255}, {100, 255}, {350, 127}, {600, 0}, {900, 0}};
    for (const auto& f : fog) {
        // The size of 100 keeps the farthest sprite well above the smallest drawn size: h is about
        // 23 at depth 900.
        ASSERT_TRUE(sprites->drawSprite(anim, 300, 200, f.depth, 100, 0xFFFFFFFF, 0, 0));
        EXPECT_EQ(sprites->quad()[0].specular >> 24, f.alpha) << f.depth;
        EXPECT_EQ(sprites->quad()[0].specular & 0xFFFFFF, 0u);
    }
    theRenderOptions.monochrome = 1;
    ASSERT_TRUE(sprites->drawSprite(anim, 300, 200, 50, 10, 0x40102030, 0, 0));
    // Only green is left, and the alpha of 0x40 that was passed in becomes 0xFF.
    EXPECT_EQ(sprites->quad()[0].diffuse, 0xFF001F00u);  // (16 + 32 + 48) x 0.33 = 31
}

TEST_F(SpriteDrawTest, AnAnimationObjectIsDrawnWithItsOwnSizeAndTheFrameNumberWrapped) {
    DisplayObject o;
    o.kind = 2;
    o.object = anim;
    o.screenX = 100, o.screenY = 120, o.depth = 60;
    o.unused8 = 6;  // 6 mod 4 frames
    ASSERT_TRUE(sprites->drawAnimationObject(o));
    EXPECT_EQ(CLTextureCache::current(), anim->frames[2]);
    // The caller gives no colour here; the sprite gets a fixed opaque grey.
    EXPECT_EQ(sprites->quad()[0].diffuse, 0xFFC8C8C8u);
    // The animation's own size of 3 gives h = 10 x 3 x 0.35 = 10.5, so the left edge is at 89.5.
    EXPECT_NEAR(sprites->quad()[0].sx, 100 - 600.0f / 60 * 3 * 0.35f, 1e-3);
    // The object is checked against the store's list before it is drawn.
    SpriteAnimation stranger;
    o.object = &stranger;
    EXPECT_FALSE(sprites->drawAnimationObject(o));
}
