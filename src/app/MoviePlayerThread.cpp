/*
 * Plays movies into an off-screen surface and copies each frame out of it, in the caller's thread
 * for the intro and on a worker thread for a screen. In the threaded case startMoviePlayback sets
 * up the thread, run plays the file, copyMovieFrame leaves a finished bitmap in _readyFrame, and a
 * timer on the starting thread has presentFrame take and draw it. _lock guards what both threads
 * touch. Start and stop belong to one thread, since currentThread and presentTimer have no lock.
 */
#include "app/MoviePlayerThread.h"

#include <atomic>
#include <memory>

#include "SoundUnit/SoundUnit.h"
#include "app/CSimApp.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/gfx2d.h"
#include "platform/video/surf.h"
#include "platform/video/ui.h"
#include "video/MovieDescriptor.h"
#include "video/MoviePlayer.h"

namespace ui = plat::ui;
namespace g2 = plat::gfx2d;
namespace surf = plat::surf;

namespace {
constexpr uint32_t kShellMovieFlags = 0x840183;
std::unique_ptr<MoviePlayerThread> currentThread;
// Atomic because the movie thread clears it at its end while isMoviePlaying reads it. It can be
// false while currentThread still exists: the object of a finished movie stays until
// stopMoviePlayback, and until then no new movie starts.
std::atomic<bool> moviePlaying{false};
uintptr_t presentTimer = 0;
constexpr uint32_t kPresentPeriodMs = 15;

std::string baseName(const std::string& file) {
    const size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// An off-screen surface in the display's format, in system memory.
std::shared_ptr<surf::Surface> movieSurface(surf::DirectDraw& dd, int width, int height) {
    surf::SurfaceDesc sd;
    sd.width = width;
    sd.height = height;
    sd.caps = surf::DDSCAPS_OFFSCREENPLAIN | surf::DDSCAPS_SYSTEMMEMORY;
    std::shared_ptr<surf::Surface> s;
    if (width <= 0 || height <= 0 || dd.createSurface(sd, s) != surf::DD_OK) return nullptr;
    return s;
}

// Plays one movie onto the surface in this thread, the frame answer called after each frame;
// false when it did not open.
bool playFile(const std::string& file, void* window, surf::DirectDraw& dd, surf::Surface& target,
              std::function<int()> frame) {
    video::MovieDescriptor d;
    d.flags = kShellMovieFlags;
    d.directDraw = &dd;
    d.targetSurface = &target;
    d.destWidth = target.width();
    d.destHeight = target.height();
    d.frameCallback = std::move(frame);
    if (!video::openMovie(file, window, &d)) {
        plat::log::write(plat::log::Level::Warning, "movies: cannot open " + file + "; not shown");
        return false;
    }
    plat::log::info("movie: playing %s", baseName(file).c_str());
    // The volume is scaled to 16 bits and truncated: 0.5 gives 32767.
    video::setMovieVolume(&d, int(appVolumes().background * 65535.0f));
    video::playMovie(&d);
    return true;
}

// The surface's picture stretched over the bitmap's rectangle.
void drawSurface(surf::Surface& s, g2::DC& dc, int x, int y, int width, int height) {
    std::unique_ptr<g2::SurfaceDC> sdc = g2::getSurfaceDC(s);
    if (!sdc || !sdc->bitmap()) return;  // this frame is skipped
    dc.stretchBitmap(x, y, width, height, *sdc->bitmap(), 0, 0, s.width(), s.height());
}
}  // namespace

MoviePlayerThread::MoviePlayerThread(void* window, int left, int top, int right, int bottom, std::string file)
    : WorkerThread("MoviePlayerThread"), _window(window), _left(left), _top(top), _right(right), _bottom(bottom),
      _file(std::move(file)) {}

MoviePlayerThread::~MoviePlayerThread() {
    // run uses this object's members, so the thread has to end before they are destroyed. The flag
    // is set first so that the next frame answer ends the movie.
    requestStop();
    stop();
}

void MoviePlayerThread::resume() {
    {
        std::lock_guard<std::mutex> g(_lock);
        // run tests the flag before anything else, so it has to be cleared before the thread
        // starts.
        _stop = false;
    }
    start();
}

void MoviePlayerThread::requestStop() {
    std::lock_guard<std::mutex> g(_lock);
    _stop = true;
}

void MoviePlayerThread::waitUntilStopped() {
    requestStop();
    {
        // _running is also false before run has begun. The wait then ends at once, and run finds
        // _stop set and returns without playing. The lock is let go before stop, because run needs
        // it to get that far.
        std::unique_lock<std::mutex> g(_lock);
        _stopped.wait(g, [this] { return !_running; });
    }
    stop();
}

bool MoviePlayerThread::running() const {
    std::lock_guard<std::mutex> g(_lock);
    return _running;
}

int MoviePlayerThread::framesShown() const {
    std::lock_guard<std::mutex> g(_lock);
    return _frames;
}

int MoviePlayerThread::copyMovieFrame() {
    // The window's picture is composed and presented by the main thread: this thread never
    // draws into it. It hands over a whole frame of its own, by value, and drops any the main
    // thread has not taken yet.
    std::shared_ptr<surf::Surface> surface;
    {
        std::lock_guard<std::mutex> g(_lock);
        ++_frames;
        // The shared pointer keeps the surface alive while it is drawn from outside the lock.
        surface = _surface;
    }
    const int width = _right - _left, height = _bottom - _top;
    if (surface && width > 0 && height > 0) {
        // A new bitmap each time, because the main thread may still be drawing the one it took
        // before. The lock is then held just for the pointer change, not for the drawing.
        auto frame = std::make_shared<g2::Bitmap>(width, height, 24);
        drawSurface(*surface, *g2::DC::forBitmap(frame), 0, 0, width, height);
        std::lock_guard<std::mutex> g(_lock);
        _readyFrame = std::move(frame);
    }
    std::lock_guard<std::mutex> g(_lock);
    return _stop ? 1 : 0;
}

bool MoviePlayerThread::presentFrame() {
    std::shared_ptr<g2::Bitmap> frame;
    {
        std::lock_guard<std::mutex> g(_lock);
        // The move leaves _readyFrame empty, so a timer tick without a new frame draws nothing and
        // no frame is drawn twice.
        frame = std::move(_readyFrame);
    }
    if (!frame || !_windowPicture) return false;
    g2::DC::forBitmap(_windowPicture)->drawBitmap(_left, _top, frame->width(), frame->height(), *frame, 0, 0);
    ui::gdiChanged();
    return true;
}

void MoviePlayerThread::run() {
    {
        std::lock_guard<std::mutex> g(_lock);
        if (_stop) {
            moviePlaying = false;
            return;
        }
        // Set under the same lock as the test of _stop, so a stop asked for after this point finds
        // _running true and waits for the end.
        _running = true;
    }
    int32_t rc = 0;
    std::shared_ptr<surf::DirectDraw> dd = surf::DirectDraw::create(nullptr, rc);
    std::shared_ptr<surf::Surface> s = dd ? movieSurface(*dd, _right - _left, _bottom - _top) : nullptr;
    {
        std::lock_guard<std::mutex> g(_lock);
        _surface = s;
    }
    // Without a surface or file the playing is skipped, but the steps below still run and release
    // a waiter.
    if (s && plat::fs::exists(_file)) playFile(_file, _window, *dd, *s, [this] { return copyMovieFrame(); });
    {
        std::lock_guard<std::mutex> g(_lock);
        _surface.reset();
        _running = false;
    }
    _stopped.notify_all();
    moviePlaying = false;
}

void startMoviePlayback(void* window, int left, int top, int right, int bottom, const std::string& file) {
    if (currentThread || !plat::fs::exists(file)) return;
    // Set before the thread starts: a movie that ends at once clears it in run, and setting it
    // later would leave it true with nothing playing.
    moviePlaying = true;
    currentThread = std::make_unique<MoviePlayerThread>(window, left, top, right, bottom, file);
    // The window's picture is taken here, on the thread that owns the window; the movie thread
    // then draws only into it.
    if (window) currentThread->setWindowPicture(g2::windowBuffer(static_cast<ui::Handle>(window)));
    currentThread->resume();
    presentTimer = ui::setThreadTimer(kPresentPeriodMs, [](uintptr_t) {
        if (currentThread) currentThread->presentFrame();
    });
}

void stopMoviePlayback() {
    if (!currentThread) return;
    if (presentTimer) ui::killTimer(nullptr, presentTimer);
    presentTimer = 0;
    currentThread->waitUntilStopped();
    currentThread.reset();
    moviePlaying = false;
}

bool isMoviePlaying() { return moviePlaying; }

int introMovieFrame(void* window, surf::Surface& movie, const std::string& name) {
    ui::Message m;
    if (ui::peek(m, nullptr)) {
        if (m.msg == ui::WM_KEYDOWN) {
            plat::log::info("movie: %s stopped by key", name.c_str());
            return 1;
        }
        if (m.msg == ui::WM_QUIT) {
            ui::postQuit(int(m.wParam));  // for the program's own loop
            return 1;
        }
        ui::translate(m);
        ui::dispatch(m);
    }
    // The movie's sound is heard on the null sink too: nothing else drives it meanwhile.
    if (theSoundUnit) theSoundUnit->pumpNullSink();
    const ui::Handle w = static_cast<ui::Handle>(window);
    // The message just dispatched may have destroyed the window; the answer 1 then ends the movie.
    if (!ui::isWindow(w)) return 1;
    const ui::Rect client = ui::getClientRect(w);
    if (std::unique_ptr<g2::DC> dc = g2::getWindowDC(w)) drawSurface(movie, *dc, 0, 0, client.width(), client.height());
    return 0;
}

void playIntroMovies(void* window) {
    int32_t rc = 0;
    std::shared_ptr<surf::DirectDraw> dd = surf::DirectDraw::create(nullptr, rc);
    // Both movies share one 320 by 240 surface. introMovieFrame stretches it over the client area,
    // so a window of 640 by 480 shows it doubled.
    std::shared_ptr<surf::Surface> s = dd ? movieSurface(*dd, 320, 240) : nullptr;
    if (!s) return;
    if (theSoundUnit) theSoundUnit->pumpNullSink();
    // A key or a failed open affects just the movie in hand, and the loop goes on. A quit message
    // was posted again, so the next movie meets it too and ends early.
    for (const char* name : {"Tolan.wve", "intro.wve"}) {
        std::string file = appPaths().dataPath + "\\Movies\\" + name;
        if (!plat::fs::exists(file)) file = std::string("\\Resource\\Movies\\") + name;
        if (!plat::fs::exists(file)) continue;
        const std::string shown = name;
        playFile(file, window, *dd, *s, [window, s, shown] { return introMovieFrame(window, *s, shown); });
    }
}
