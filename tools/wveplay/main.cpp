// vexa_wveplay <file.wve> [--frames <dir>]: plays a movie with its sound; --frames writes every
// frame as a PNG (frame_0000.png, ...) into dir.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/video/png.h"
#include "video/MoviePlayer.h"

int main(int argc, char** argv) {
    std::string file, framesDir;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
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
    const uint32_t capacity = video::kMaxMovieSide * video::kMaxMovieSide * 2;
    std::vector<uint8_t> buf[2] = {std::vector<uint8_t>(capacity), std::vector<uint8_t>(capacity)};
    d.frameBuffers[0] = buf[0].data();
    d.frameBuffers[1] = buf[1].data();
    d.frameBufferBytes = capacity;
    int frame = 0, written = 0;
    d.frameCallback = [&] {
        if (!framesDir.empty() && d.frameWidth > 0) {
            const auto* pels = static_cast<const uint16_t*>(d.frameBuffers[0]);
            std::vector<uint32_t> rgb(size_t(d.frameWidth) * size_t(d.frameHeight));
            for (size_t i = 0; i < rgb.size(); ++i) {
                uint32_t p = pels[i], r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                rgb[i] = (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
            }
            char name[32];
            std::snprintf(name, sizeof name, "frame_%04d.png", frame);
            written += plat::png::write((std::filesystem::path(framesDir) / name).string(), d.frameWidth, d.frameHeight, rgb);
        }
        ++frame;
        return 0;
    };
    if (!video::openMovie(file, nullptr, &d)) {
        std::fprintf(stderr, "vexa_wveplay: cannot open %s\n", file.c_str());
        plat::audio::Device::close();
        return 1;
    }
    video::playMovie(&d);
    std::printf("%s: %d frames in %d ms%s\n", file.c_str(), frame, d.playTime,
                framesDir.empty() ? "" : (", " + std::to_string(written) + " written").c_str());
    plat::audio::Device::close();
    return 0;
}
