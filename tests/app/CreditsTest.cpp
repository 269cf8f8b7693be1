// The credits: the RTF reader's runs and styles, the slide show's order and timing on the
// virtual clock, and whole frames of the credits window drawn from a small credits folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/CreditsSlideShow.h"
#include "app/CreditsWnd.h"
#include "app/RtfTextReader.h"
#include "platform/time.h"
#include "tests/support/GoldenPicture.h"

namespace fs = std::filesystem;
namespace gfx2d = plat::gfx2d;

namespace {

// An 8-bit BMP of one colour index with a palette of `entries` colours, the first `colour`.
std::vector<uint8_t> bmp8(int w, int h, int entries, uint32_t colour) {
    const int stride = (w + 3) & ~3;
    std::vector<uint8_t> b(size_t(54 + 4 * entries + stride * h), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, uint32_t(54 + 4 * entries));
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    b[26] = 1, b[28] = 8;
    put32(46, uint32_t(entries));
    // Entry 0 (blue, green, red) is the picture's colour.
    b[54] = uint8_t(colour >> 16), b[55] = uint8_t(colour >> 8), b[56] = uint8_t(colour);
    return b;
}

void writeFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

class VirtualClock : public ::testing::Test {
protected:
    void SetUp() override { plat::time::useVirtualClock(true); }
    void TearDown() override { plat::time::useVirtualClock(false); }
    static void advance(uint32_t ms) { plat::time::advanceVirtualMs(ms); }
};

TEST(CreditsText, ControlWordsSplitRunsAndEscapesBecomeCharacters) {
    RtfTextReader r;
    ASSERT_EQ(r.readText("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times;}}\r\n"
                         "{\\colortbl;\\red1;}\r\n"
                         "\\f0\\fs24\\b Bold\\b0  plain\r\n"
                         "}\r\n"
                         "\\f1\\ul Caf\\'e9\\ulnone\\line Next\\ldblquote q\\rdblquote\r\n"),
              1);
    ASSERT_EQ(r.fontCount(), 2);
    EXPECT_EQ(r.fontName(1), "Times");
    const auto& runs = r.runs();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Bold");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_FALSE(runs[0].lineEnd);
    // The space after a control word is not text; the next one is.
    EXPECT_EQ(runs[1].text, " plain");
    EXPECT_FALSE(runs[1].bold);
    EXPECT_TRUE(runs[1].lineEnd);
    EXPECT_EQ(runs[2].text, "Caf\xE9");
    EXPECT_TRUE(runs[2].underline);
    // The underline's end already ended the run, so the line word finds no text to end.
    EXPECT_FALSE(runs[2].lineEnd);
    // The quote words become quotes before the line is read, so they join the text.
    EXPECT_EQ(runs[3].text, "Next\" q\"");
    EXPECT_FALSE(runs[3].underline);
    EXPECT_EQ(runs[0].size, 24);
    // Arial 24 bold, Arial 24, Times 24 underlined, Times 24.
    EXPECT_EQ(r.styles().size(), 4u);
    EXPECT_NE(runs[3].style, runs[2].style);
}

TEST(CreditsText, BadFontNumbersTooManyRunsAndNoFontTableAreRefusedOrIgnored) {
    RtfTextReader r;
    EXPECT_EQ(r.readText("no table\r\ntext\r\n"), 0);
    EXPECT_TRUE(r.runs().empty());
    EXPECT_EQ(r.read("/no/such/credits.rtf"), 0);

    // Font 12 is outside the table's ten; \f99 leaves the font as it was.
    ASSERT_EQ(r.readText("{\\fonttbl{\\f12 Big;}{\\f2 Small;}}\n\\f99 x\n"), 1);
    EXPECT_EQ(r.fontCount(), 3);
    ASSERT_EQ(r.runs().size(), 1u);
    EXPECT_EQ(r.runs()[0].font, 0);

    std::string many = "{\\fonttbl{\\f0 A;}}\n";
    for (int i = 0; i < 1200; ++i) many += "\\fs" + std::to_string(i) + " t\n";
    ASSERT_EQ(r.readText(many), 1);
    EXPECT_EQ(r.runs().size(), RtfTextReader::kMaxRuns);
    EXPECT_EQ(r.styles().size(), RtfTextReader::kMaxStyles);
    EXPECT_EQ(r.runs().back().style, 0);
}

TEST_F(VirtualClock, ThreePicturesShowInOrderAndTheShowEndsAfterTheLast) {
    const fs::path dir = fs::temp_directory_path() / ("vexa_slides_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back((dir / ("s" + std::to_string(i) + ".bmp")).string());
        writeFile(files.back(), bmp8(8, 8, 4, gfx2d::rgb(10 * i, 20, 30)));
    }
    CreditsSlideShow show;
    ASSERT_TRUE(show.load(files));
    show.setTiming(100, 500, 200, 1000, gfx2d::rgb(0, 90, 144));
    EXPECT_EQ(show.stepInterval(), 5);
    auto target = std::make_shared<gfx2d::Bitmap>(20, 20, 24);
    auto dc = gfx2d::DC::forBitmap(target);
    std::vector<int> shown;
    bool running = true;
    for (int tick = 0; tick < 20000 && running; ++tick) {
        running = show.tick(*dc, plat::ui::Rect{0, 0, 20, 20});
        if (show.state() == CreditsSlideShow::FadeIn && (shown.empty() || shown.back() != show.current()))
            shown.push_back(show.current());
        advance(1);
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2}));
    fs::remove_all(dir);
}

TEST_F(VirtualClock, FadeStepsComeOnePerTickAtTheirIntervalAndFewerThanTwoStepsStillPlay) {
    CreditsSlideShow show;
    const fs::path file = fs::temp_directory_path() / ("vexa_slide_" + std::to_string(::getpid()) + ".bmp");
    writeFile(file, bmp8(4, 4, 2, gfx2d::rgb(200, 100, 50)));
    show.load({file.string()});
    auto target = std::make_shared<gfx2d::Bitmap>(4, 4, 24);
    auto dc = gfx2d::DC::forBitmap(target);
    const plat::ui::Rect rect{0, 0, 4, 4};

    show.setTiming(100, 500, 200, 1000, gfx2d::rgb(0, 90, 144));
    advance(1000);
    show.tick(*dc, rect);
    ASSERT_EQ(show.state(), CreditsSlideShow::FadeIn);
    // Long after the interval a tick still takes one step only.
    advance(50);
    show.tick(*dc, rect);
    EXPECT_EQ(show.step(), 1);
    advance(4);
    show.tick(*dc, rect);
    EXPECT_EQ(show.step(), 1);
    advance(1);
    show.tick(*dc, rect);
    EXPECT_EQ(show.step(), 2);

    // FadeLoops 0 plays in 2 steps: the picture is reached and the show ends.
    show.setTiming(0, 400, 200, 1000, gfx2d::rgb(0, 90, 144));
    EXPECT_EQ(show.fadeSteps(), 2);
    bool running = true;
    bool sawPicture = false;
    for (int i = 0; i < 5000 && running; ++i) {
        running = show.tick(*dc, rect);
        if (show.state() == CreditsSlideShow::Picture && !sawPicture) {
            sawPicture = true;
            EXPECT_EQ(target->colourAt(1, 1), gfx2d::rgb(200, 100, 50));
        }
        advance(1);
    }
    EXPECT_TRUE(sawPicture);
    EXPECT_FALSE(running);
    EXPECT_EQ(target->colourAt(1, 1), gfx2d::rgb(0, 90, 144));
    fs::remove(file);
}

TEST(CreditsSlides, ShortOrDeepPicturesAreEmptySlidesAndThePaletteStaysInsideTheFile) {
    CreditsSlide slide;
    std::vector<uint8_t> good = bmp8(4, 4, 16, 0);
    EXPECT_TRUE(slide.loadImage(good));
    EXPECT_EQ(slide.paletteEntries(), 16);
    std::vector<uint8_t> cut(good.begin(), good.begin() + 60);
    EXPECT_FALSE(slide.loadImage(cut));
    EXPECT_TRUE(slide.empty());
    // A bits offset past the end of the file.
    std::vector<uint8_t> lying = good;
    lying[10] = 0xFF, lying[11] = 0xFF;
    EXPECT_FALSE(slide.loadImage(lying));
    EXPECT_FALSE(slide.draw(*gfx2d::DC::forBitmap(std::make_shared<gfx2d::Bitmap>(4, 4, 24)), plat::ui::Rect{0, 0, 4, 4}));
}

class CreditsFrames : public VirtualClock {
protected:
    void SetUp() override {
        VirtualClock::SetUp();
        dir = fs::temp_directory_path() / ("vexa_credits_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeFile(dir / "CreditsBG.bmp", bmp8(800, 600, 2, gfx2d::rgb(8, 20, 40)));
        writeFile(dir / "Slide1.bmp", bmp8(325, 325, 2, gfx2d::rgb(200, 60, 60)));
        writeFile(dir / "Slide2.bmp", bmp8(325, 325, 2, gfx2d::rgb(60, 200, 60)));
        writeFile(dir / "credits.ini",
                  "[Bitmaps]\r\nQuantity=3\r\nImage1=Slide1.bmp\r\nImage2=Slide2.bmp\r\nImage3=..\\..\\x.bmp\r\n"
                  "[General]\r\nFadeLoops=20\r\nFadeTime=400\r\n");
        writeFile(dir / "VEXACredits.rtf",
                  "{\\rtf1{\\fonttbl{\\f0 Arial;}}\r\n\\f0\\fs36\\b VEXA\\b0\r\n\\fs24\\ul Credits\\ulnone\r\n"
                  "\\fs24 Line three\r\n");
    }
    void TearDown() override {
        fs::remove_all(dir);
        VirtualClock::TearDown();
    }
    // The rows of the text rectangle that hold the text colour.
    static int firstTextRow(const gfx2d::Bitmap& b) {
        for (int y = CreditsWnd::kTextRect.top; y < CreditsWnd::kTextRect.bottom; ++y)
            for (int x = CreditsWnd::kTextRect.left; x < CreditsWnd::kTextRect.right; ++x)
                if (b.colourAt(x, y) == gfx2d::rgb(255, 173, 0)) return y;
        return -1;
    }
    fs::path dir;
};

TEST_F(CreditsFrames, TheTextScrollsOneRowPerThirtyMillisecondsInsideItsRectangleOverTheSlides) {
    CreditsWnd credits;
    ASSERT_TRUE(credits.prepare(dir.string()));
    // The third image name leaves the folder: its slide stays empty.
    ASSERT_EQ(credits.slideShow().slides().size(), 3u);
    EXPECT_TRUE(credits.slideShow().slides()[2].empty());
    EXPECT_EQ(credits.scrollPosition(), 506);
    // VEXA, the end of its line, Credits, the end of its line, Line three.
    ASSERT_EQ(credits.text().runs().size(), 5u);
    EXPECT_TRUE(credits.text().runs()[1].lineEnd);

    uint32_t now = plat::time::tickMs();
    ASSERT_TRUE(credits.frame(now));
    const int startRow = firstTextRow(*credits.picture());
    ASSERT_GT(startRow, 500);
    // One second of 5 ms frames.
    for (int i = 0; i < 200; ++i) {
        plat::time::advanceVirtualMs(5);
        ASSERT_TRUE(credits.frame(plat::time::tickMs()));
    }
    const gfx2d::Bitmap& at1s = *credits.picture();
    EXPECT_EQ(credits.scrollPosition(), 506 - 1000 / 35);
    EXPECT_EQ(firstTextRow(at1s), startRow - 1000 / 35);
    // No text outside its rectangle; the slide is shown in its own.
    for (int x = 0; x < 800; x += 7) EXPECT_NE(at1s.colourAt(x, 20), gfx2d::rgb(255, 173, 0));
    EXPECT_NE(at1s.colourAt(100, 300), gfx2d::rgb(8, 20, 40));
    expectGoldenPicture(&at1s, VEXA_TEST_DATA "/app/golden", "credits_1s");
    // A slow machine's 100 ms frames move it as far in the time (not one row a frame).
    const int before = credits.scrollPosition();
    for (int i = 0; i < 10; ++i) {
        plat::time::advanceVirtualMs(100);
        ASSERT_TRUE(credits.frame(plat::time::tickMs()));
    }
    EXPECT_EQ(before - credits.scrollPosition(), 10 * (100 / 31));
}

TEST_F(CreditsFrames, WithoutABackgroundOrSlidesTheCreditsAreSkipped) {
    CreditsWnd credits;
    fs::remove(dir / "CreditsBG.bmp");
    EXPECT_FALSE(credits.prepare(dir.string()));
    writeFile(dir / "CreditsBG.bmp", bmp8(800, 600, 2, 0));
    writeFile(dir / "credits.ini", "[General]\r\nFadeLoops=5\r\n");
    EXPECT_FALSE(credits.prepare(dir.string()));
}

}  // namespace
