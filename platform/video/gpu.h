#pragma once
// Inside the video layer: the GPU side of a surface and the text log of the recording device.
#include <memory>
#include <string>
#include <vector>

#include "platform/video/surf.h"

namespace plat::surf {

class GpuImage {
public:
    virtual ~GpuImage() = default;
    // GPU pixels of rows [top, bottom) into the surface's CPU copy (top-down rows, the
    // surface's format), and back.
    virtual void download(Surface& s, int top, int bottom) = 0;
    virtual void upload(const Surface& s, int top, int bottom) = 0;
    void download(Surface& s) { download(s, 0, s.height()); }
    void upload(const Surface& s) { upload(s, 0, s.height()); }
    // Shows the rectangle of the image in the OS window, scaled to its client area.
    virtual bool present(const ui::Rect& src, void* nativeWindow) = 0;
};

}  // namespace plat::surf

namespace plat::gl {

// A GL 3.3 core context is current (made on first use: EGL surfaceless headless, SDL on the
// desktop, on the given OS window when there is one).
bool ensureContext(void* nativeWindow);
// A context exists and is current (objects may be deleted).
bool hasCurrent();
std::unique_ptr<surf::GpuImage> createImage(int width, int height);
// Reads the pixels the window system shows for the OS window, as 0x00RRGGBB.
bool readWindow(void* nativeWindow, int width, int height, std::vector<uint32_t>& out);
const char* rendererName();
// GL texture objects the 3D backend holds for textures now alive.
int liveTextureCount();

}  // namespace plat::gl

namespace plat::rec {

// The recording device's log: one line per state change, draw and present.
void record(const std::string& line);
bool enabled();
// The recording device is on and writes its lines down.
bool logging();

}  // namespace plat::rec
