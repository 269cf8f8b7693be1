#pragma once
// The front end's movies: the logo and intro movies played over the main window at start-up
// (a key skips the one playing), and one movie at a time in a rectangle of a shell screen,
// played by a thread of its own while the screen stays usable.
#include <condition_variable>
#include <mutex>
#include <string>

#include "kernel/WorkerThread.h"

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
    // The per-frame answer to the player: the stop flag.
    int copyMovieFrame();
    int framesShown() const;

private:
    void* _window;
    int _left, _top, _right, _bottom;
    std::string _file;
    mutable std::mutex _lock;
    std::condition_variable _stopped;
    bool _running = false, _stop = false;
    int _frames = 0;
};

// Starts the screen's movie when the file exists and no movie thread exists.
void startMoviePlayback(void* window, int left, int top, int right, int bottom, const std::string& file);
// Stops and deletes the movie thread; nothing without one.
void stopMoviePlayback();
bool isMoviePlaying();

// The logo and then the intro movie under the data path, in the caller's thread.
void playIntroMovies(void* window);
// A key for the window ends the current intro movie (1); other messages are dispatched (0).
int introMovieFrame(void* window);
