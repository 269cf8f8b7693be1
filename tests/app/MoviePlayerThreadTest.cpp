// The shell's movies: the intro movies in the caller's thread, and a screen's movie played by a
// thread of its own whose frames the window's thread draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MoviePlayerThread.h"
#include "platform/time.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"

namespace ui = plat::ui;

namespace {

TEST(ShellMovies, StoppingWithoutAMovieAndAMissingFileDoNothing) {
    stopMoviePlayback();
    stopMoviePlayback();
    EXPECT_FALSE(isMoviePlaying());
    startMoviePlayback(nullptr, 0, 0, 320, 240, "/no/such/movie.wve");
    EXPECT_FALSE(isMoviePlaying());
    stopMoviePlayback();
}

TEST(ShellMovies, AKeySkipsTheIntroMovieThatPlaysAndOtherMessagesAreDispatched) {
    int seen = 0;
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 320, 240};
    p.proc = [&](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == ui::WM_USER + 5) ++seen;
        return 0;
    };
    ui::Handle w = ui::createWindow(p);
    ASSERT_NE(w, nullptr);
    int32_t rc = 0;
    auto dd = plat::surf::DirectDraw::create(nullptr, rc);
    plat::surf::SurfaceDesc sd;
    sd.width = 32, sd.height = 24, sd.caps = plat::surf::DDSCAPS_OFFSCREENPLAIN;
    sd.format = plat::surf::formatX888(), sd.formatGiven = true;
    std::shared_ptr<plat::surf::Surface> movie;
    ASSERT_EQ(dd->createSurface(sd, movie), plat::surf::DD_OK);
    movie->blt(nullptr, nullptr, nullptr, plat::surf::DDBLT_COLORFILL, 0x3366CC);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    // The frame is stretched over the window's client area.
    auto picture = plat::gfx2d::existingWindowBuffer(w);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->colourAt(300, 200), plat::gfx2d::rgb(0x33, 0x66, 0xCC));
    ui::post(w, ui::WM_USER + 5, 0, 0);
    ui::post(w, ui::WM_KEYDOWN, 0x20, 0);
    ui::post(w, ui::WM_KEYDOWN, 0x20, 0);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    EXPECT_EQ(seen, 1);
    // One key for the logo, the next for the intro.
    EXPECT_EQ(introMovieFrame(w, *movie, "Tolan.wve"), 1);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 1);
    EXPECT_EQ(introMovieFrame(w, *movie, "intro.wve"), 0);
    ui::destroyWindow(w);
}

TEST(ShellMovies, AScreenMoviePlaysIntoItsRectangleUntilStopped) {
    ui::CreateParams p;
    p.rect = ui::Rect{0, 0, 640, 480};
    ui::Handle w = ui::createWindow(p);
    ASSERT_NE(w, nullptr);
    startMoviePlayback(w, 100, 50, 420, 290, std::string(VEXA_MOVIES) + "/intro.wve");
    EXPECT_TRUE(isMoviePlaying());
    auto picture = plat::gfx2d::existingWindowBuffer(w);
    ASSERT_TRUE(picture);
    // The movie's gradient runs from deep blue at the top to orange at the bottom.
    uint32_t top = 0, bottom = 0;
    // The frames reach the window's picture through this thread's message loop only.
    for (int i = 0; i < 400 && (top == 0 || bottom == 0); ++i) {
        plat::time::sleepMs(10);
        ui::Message m;
        while (ui::peek(m)) ui::dispatch(m);
        top = picture->colourAt(110, 52);
        bottom = picture->colourAt(110, 287);
    }
    EXPECT_GT(top >> 16 & 0xFF, top & 0xFF);        // more blue than red
    EXPECT_GT(bottom & 0xFF, bottom >> 16 & 0xFF);  // more red than blue
    EXPECT_EQ(picture->colourAt(99, 100), 0u);      // outside the rectangle nothing is drawn
    EXPECT_EQ(picture->colourAt(420, 100), 0u);
    const uint32_t asked = plat::time::tickMs();
    stopMoviePlayback();
    EXPECT_LT(plat::time::tickMs() - asked, 1000u);
    EXPECT_FALSE(isMoviePlaying());
    ui::destroyWindow(w);
}

}  // namespace
