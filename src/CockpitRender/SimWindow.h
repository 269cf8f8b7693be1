#pragma once
// The in-flight window: a child of the main window in which a mission is flown. Each main-loop
// pass renders the frame through the render bridge, draws its overlays on the back buffer (the
// blinking pause text, the open in-flight message box) and presents the frame.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat::gfx2d {
class DC;
}

class SimWindow {
public:
    SimWindow();
    ~SimWindow();
    SimWindow(const SimWindow&) = delete;
    SimWindow& operator=(const SimWindow&) = delete;

    // 1 when opened; 0 when the window exists already.
    int open(void* parent);
    // Opens it again (after the shell) when it is closed.
    void show(void* parent) { open(parent); }
    // 1 when closed; 0 when there was no window.
    int close();
    bool exists() const { return _window != nullptr; }
    void* hwnd() const { return _window; }
    // 1; 0 while the picture is frozen. render and then present.
    int update(bool draw);
    // The frame's picture and, with draw, its overlays in the back buffer; 0 while frozen.
    int render(bool draw);
    // Shows the picture that render drew with draw on; nothing otherwise.
    void present();
    bool setFrozen(bool on);
    bool isFrozen() const { return _frozen; }
    // The pause command asks it: no menu is open and the picture is not frozen.
    bool onPauseRequest(bool paused) const { return (void)paused, !_frozen; }
    void toggleDisplayPage() {}
    void toggleSituationDisplay() {}
    void onActivateApp(bool) {}
    int closeCode() const { return _closeCode; }
    int framesDrawn() const { return _frames; }

    // What the window reads of the application frame: whether a message box is open, its
    // drawing into the back buffer, the pause state, and the close notice to the parent.
    struct Hooks {
        std::function<bool()> boxOpen;
        std::function<void(plat::gfx2d::DC&)> drawBox;
        std::function<bool()> paused;
        std::function<void()> opened;
        // The lines of the text band at the top of the picture (notices of the last seconds).
        std::function<std::vector<std::string>()> bandLines;
    };
    static void setHooks(Hooks hooks);
    // The band lines of the last frame rendered, as the pilot read them.
    static const std::vector<std::string>& bandShown();

private:
    void* _window = nullptr;
    void* _parent = nullptr;
    bool _frozen = false;
    int _closeCode = 9;
    int _frames = 0;
    bool _presentDue = false;
};

// The second in-flight window object that the cockpit model reads.
extern SimWindow* theSimWindow;
