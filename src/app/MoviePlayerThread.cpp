#include "app/MoviePlayerThread.h"

#include <atomic>
#include <memory>

#include "app/CSimApp.h"
#include "platform/fs.h"
#include "platform/log.h"
#include "platform/video/ui.h"
#include "video/MovieDescriptor.h"
#include "video/MoviePlayer.h"

namespace ui = plat::ui;

namespace {
constexpr uint32_t kShellMovieFlags = 0x840183;
std::unique_ptr<MoviePlayerThread> currentThread;
std::atomic<bool> moviePlaying{false};

// Plays one movie in this thread with the frame answer given; false when it did not open.
bool playFile(const std::string& file, void* window, std::function<int()> frame) {
    video::MovieDescriptor d;
    d.flags = kShellMovieFlags;
    d.frameCallback = std::move(frame);
    if (!video::openMovie(file, window, &d)) {
        plat::log::write(plat::log::Level::Warning, "movies: cannot open " + file + "; not shown");
        return false;
    }
    video::setMovieVolume(&d, int(appVolumes().background * 65535.0f));
    video::playMovie(&d);
    return true;
}
}  // namespace

MoviePlayerThread::MoviePlayerThread(void* window, int left, int top, int right, int bottom, std::string file)
    : WorkerThread("MoviePlayerThread"), _window(window), _left(left), _top(top), _right(right), _bottom(bottom),
      _file(std::move(file)) {}

MoviePlayerThread::~MoviePlayerThread() {
    requestStop();
    stop();
}

void MoviePlayerThread::resume() {
    {
        std::lock_guard<std::mutex> g(_lock);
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
    std::lock_guard<std::mutex> g(_lock);
    ++_frames;
    return _stop ? 1 : 0;
}

void MoviePlayerThread::run() {
    {
        std::lock_guard<std::mutex> g(_lock);
        if (_stop) {
            moviePlaying = false;
            return;
        }
        _running = true;
    }
    if (plat::fs::exists(_file)) playFile(_file, _window, [this] { return copyMovieFrame(); });
    {
        std::lock_guard<std::mutex> g(_lock);
        _running = false;
    }
    _stopped.notify_all();
    moviePlaying = false;
}

void startMoviePlayback(void* window, int left, int top, int right, int bottom, const std::string& file) {
    if (currentThread || !plat::fs::exists(file)) return;
    moviePlaying = true;
    currentThread = std::make_unique<MoviePlayerThread>(window, left, top, right, bottom, file);
    currentThread->resume();
}

void stopMoviePlayback() {
    if (!currentThread) return;
    currentThread->waitUntilStopped();
    currentThread.reset();
    moviePlaying = false;
}

bool isMoviePlaying() { return moviePlaying; }

int introMovieFrame(void* window) {
    ui::Message m;
    if (ui::peek(m, static_cast<ui::Handle>(window))) {
        if (m.msg == ui::WM_KEYDOWN) return 1;
        ui::translate(m);
        ui::dispatch(m);
    }
    return 0;
}

void playIntroMovies(void* window) {
    for (const char* name : {"Tolan.wve", "intro.wve"}) {
        std::string file = appPaths().dataPath + "\\Movies\\" + name;
        if (!plat::fs::exists(file)) file = std::string("\\Resource\\Movies\\") + name;
        if (plat::fs::exists(file)) playFile(file, window, [window] { return introMovieFrame(window); });
    }
}
