#pragma once
// The front end's movies: the logo and intro movies played over the main window at start-up
// (a key skips the one playing), and one movie at a time in a rectangle of a shell screen,
// played by a thread of its own while the screen stays usable.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/WorkerThread.h"

namespace plat::gfx2d { class Bitmap; }
namespace plat::surf { class Surface; }

class MoviePlayerThread : public WorkerThread {
public:
    MoviePlayerThread(void* window, int left, int top, int right, int bottom, std::string file);
    ~MoviePlayerThread() override;
    // Clears the stop flag and lets the thread run.
    void resume();
    void requestStop();
    // Asks the movie to stop and waits until the thread has left it.
    void waitUntilStopped();
    void run() override;
    bool running() const;
    // The per-frame answer to the player, on the movie's thread: the stop flag. The finished
    // frame is copied into a picture of its own and handed over under the lock.
    int copyMovieFrame();
    // On the window's (main) thread: draws the last frame handed over, when a new one came,
    // into the window's picture at the rectangle. True when it drew one.
    bool presentFrame();
    int framesShown() const;
    void setWindowPicture(std::shared_ptr<plat::gfx2d::Bitmap> picture) { _windowPicture = std::move(picture); }

private:
    void* _window;
    int _left, _top, _right, _bottom;
    std::string _file;
    mutable std::mutex _lock;
    std::condition_variable _stopped;
    bool _running = false, _stop = false;
    int _frames = 0;
    std::shared_ptr<plat::surf::Surface> _surface;  // the movie thread's own
    std::shared_ptr<plat::gfx2d::Bitmap> _readyFrame;  // under the lock: made by the movie thread, taken by the main one
    std::shared_ptr<plat::gfx2d::Bitmap> _windowPicture;  // the main thread's alone
};

// Starts the screen's movie when the file exists and no movie thread exists; its frames are
// drawn into the window by a timer of the calling thread's message loop.
void startMoviePlayback(void* window, int left, int top, int right, int bottom, const std::string& file);
// Stops and deletes the movie thread; nothing without one.
void stopMoviePlayback();
bool isMoviePlaying();

// The logo and then the intro movie under the data path, in the caller's thread, over the
// window's client area.
void playIntroMovies(void* window);
// A key ends the current intro movie (1); other messages are dispatched, and the frame is drawn
// over the window (0).
int introMovieFrame(void* window, plat::surf::Surface& movie, const std::string& name);
