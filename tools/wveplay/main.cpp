// vexa_wveplay <file.wve> [--frames <dir>]: plays a movie with its sound in a window (a key or
// closing the window ends it); --frames writes every frame as a PNG (frame_0000.png, ...) into dir.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/video/gfx2d.h"
#include "platform/video/png.h"
#include "platform/video/ui.h"
#include "video/MoviePlayer.h"

// Plays one movie by filling a MovieDescriptor with two frame buffers, an optional sound device
// and a frame callback, then handing it to openMovie and playMovie. The callback does the work for
// each frame: it expands the 16-bit pels to 24-bit colour, draws them, drains the window's
// messages and writes the PNG if asked. It shares main's locals by reference, so they must outlive
// playMovie, and its nonzero return reports that the user closed the window or pressed a key.
int main(int argc, char** argv) {
    std::string file, framesDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the directory. A trailing --frames has none, fails the file
        // test too because of its dashes, and ends in the usage text, as does a second file name.
        if (a == "--frames" && i + 1 < argc) framesDir = argv[++i];
        else if (file.empty() && a.rfind("--", 0) != 0) file = a;
        else {
            std::fprintf(stderr, "usage: vexa_wveplay <file.wve> [--frames <dir>]\n");
            return 2;
        }
    }
    if (file.empty()) {
        std::fprintf(stderr, "usage: vexa_wveplay <file.wve> [--frames <dir>]\n");
        return 2;
    }
    if (!framesDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(framesDir, ec);
    }
    plat::audio::Device* dev = plat::audio::Device::open();
    video::MovieDescriptor d;
    d.flags = video::kMovieMemory | video::kMovieCallback;
    // The null sink moves only when a host drives it: without a sound device the movie keeps
    // time by the clock instead.
    if (dev && dev->backend() == plat::audio::Backend::Sdl) {
        d.flags |= video::kMovieSound;
        d.directSound = dev;
    }
    // Two bytes per pel for the largest square picture.
    const uint32_t capacity = video::kMaxMovieSide * video::kMaxMovieSide * 2;
    std::vector<uint8_t> buf[2] = {std::vector<uint8_t>(capacity), std::vector<uint8_t>(capacity)};
    // The descriptor holds raw pointers into buf, so the vectors must not be resized while the
    // movie is open.
    d.frameBuffers[0] = buf[0].data();
    d.frameBuffers[1] = buf[1].data();
    d.frameBufferBytes = capacity;
    int frame = 0, written = 0;
    namespace ui = plat::ui;
    namespace g2 = plat::gfx2d;
    ui::Handle window = nullptr;
    bool closed = false;
    std::shared_ptr<g2::Bitmap> picture;
    d.frameCallback = [&] {
        // Without a picture size there is nothing to convert; the call is not counted as a frame.
        if (d.frameWidth <= 0) return 0;
        const auto* pels = static_cast<const uint16_t*>(d.frameBuffers[0]);
        std::vector<uint32_t> rgb(size_t(d.frameWidth) * size_t(d.frameHeight));
        for (size_t i = 0; i < rgb.size(); ++i) {
            uint32_t p = pels[i], r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // Repeats the high bits in the low ones so the full range is reached: red 31 gives 248
            // | 7 = 255, red 16 gives 128 | 4 = 132, and 0 stays 0.
            rgb[i] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
        }
        // The window opens at the first frame, twice the size of a small movie.
        const int scale = d.frameWidth <= 400 ? 2 : 1;
        if (!window && !closed) {
            ui::CreateParams p;
            p.title = "vexa_wveplay " + std::filesystem::path(file).filename().string();
            p.style = ui::WS_POPUP | ui::WS_VISIBLE;
            const ui::Rect in = ui::frameInsets(p.style);
            // The insets are added so that the inside fits the scaled picture: 320x240 needs
            // 640x480 within the frame.
            p.rect = ui::Rect{0, 0, d.frameWidth * scale + in.left + in.right, d.frameHeight * scale + in.top + in.bottom};
            // The window keeps this procedure after the callback returns, so it may use main's
            // variables such as closed, but not p or scale.
            p.proc = [&](ui::Handle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
                if (msg == ui::WM_CLOSE) closed = true;
                return 0;
            };
            window = ui::createWindow(p);
        }
        if (window && !closed) {
            // The bitmap is reused from frame to frame and replaced only when the picture size
            // changes.
            if (!picture || picture->width() != d.frameWidth || picture->height() != d.frameHeight)
                picture = std::make_shared<g2::Bitmap>(d.frameWidth, d.frameHeight, 24);
            for (int y = 0; y < d.frameHeight; ++y)
                for (int x = 0; x < d.frameWidth; ++x) {
                    const uint32_t c = rgb[size_t(y) * size_t(d.frameWidth) + size_t(x)];
                    uint8_t* px = picture->row(y) + 3 * x;
                    // The low byte of 0xRRGGBB goes first, so the bytes lie in the order blue,
                    // green, red.
                    px[0] = uint8_t(c), px[1] = uint8_t(c >> 8), px[2] = uint8_t(c >> 16);
                }
            if (auto dc = g2::getWindowDC(window))
                dc->stretchBitmap(0, 0, d.frameWidth * scale, d.frameHeight * scale, *picture, 0, 0, d.frameWidth, d.frameHeight);
            ui::Message m;
            while (ui::peek(m, nullptr)) {
                // Keys are caught here, before dispatch, while a close request arrives through the
                // window procedure; both set the same flag.
                if (m.msg == ui::WM_KEYDOWN) closed = true;
                ui::translate(m);
                ui::dispatch(m);
            }
        }
        // Runs outside the window block, so frames are written even when no window could be made.
        if (!framesDir.empty()) {
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04d.png", frame);
            written += plat::png::write((std::filesystem::path(framesDir) / name).string(), d.frameWidth, d.frameHeight, rgb);
        }
        ++frame;
        return closed ? 1 : 0;
    };
    if (!video::openMovie(file, nullptr, &d)) {
        std::fprintf(stderr, "vexa_wveplay: cannot open %s\n", file.c_str());
        plat::audio::Device::close();
        return 1;
    }
    video::playMovie(&d);
    std::printf("%s: %d frames in %d ms%s\n", file.c_str(), frame, d.playTime,
                framesDir.empty() ? "" : (", " + std::to_string(written) + " written").c_str());
    // The window goes while closed, which its procedure refers to, is still alive.
    if (window) ui::destroyWindow(window);
    plat::audio::Device::close();
    return 0;
}
