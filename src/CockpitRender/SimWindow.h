#pragma once
// The in-flight window: a child of the main window in which a mission is flown. Each main-loop
// pass renders the frame through the render bridge, draws its overlays on the back buffer (the
// blinking pause text, then the open message box, the in-flight menu or the cockpit help) and
// presents the frame. It takes the mouse for the cockpit and can freeze the picture as a still
// image while GDI windows (the objectives popup, the preferences) are shown over it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CockpitRender/CockpitHelp.h"
#include "CockpitRender/InFlightMenu.h"
#include "CockpitRender/ObjectiveTitlePopup.h"

namespace plat::gfx2d {
class DC;
class Bitmap;
}  // namespace plat::gfx2d

class SimWindow {
public:
    // Window messages of its map beyond the standard ones.
    static constexpr uint32_t kMessageBoxAnswer = 1371, kObjectivesClosed = 2026, kFreeze = 2027;
    static constexpr uint32_t kClosedMessage = 1665;
    static constexpr uint32_t kLeftDoubleClick = 0x0203;
    static constexpr int kObjectivesWidth = 330, kObjectivesHeight = 200;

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
    // Freezes the picture as a still image under GDI (on) or lets frames run again. True.
    bool setFrozen(bool on);
    bool isFrozen() const { return _frozen; }
    // The pause command asks it: no menu is open and the picture is not frozen.
    bool canTogglePause() const { return !_menu.isOpen() && !_frozen; }
    // Opens the menu (pausing the flight) or closes it (resuming); false when the window is
    // missing, in multiplayer, while the game is paused or the picture frozen.
    bool toggleMenu();
    void closeMenu();
    // Shows the mission's objectives over the frozen picture, or takes them away.
    void toggleObjectives();
    void onActivateApp(bool active);
    // The window's message map.
    intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    int closeCode() const { return _closeCode; }
    int framesDrawn() const { return _frames; }

    InFlightMenu& menu() { return _menu; }
    CockpitHelp& help() { return _help; }
    ObjectiveTitlePopup& objectivesPopup() { return *_objectivesPopup; }
    // The objectives file of the selected mission for the player's side; empty when there is
    // none or its name would leave the briefing folder.
    static std::string objectivesFile();
    // The objectives file of a side's briefing file in the folder: its extension made "obj";
    // empty when the name would leave the folder.
    static std::string objectivesPath(const std::string& folder, const std::string& briefFile);

    // What the window reads of the application frame: whether a message box is open, its
    // drawing into the back buffer, the pause state, and the close notice to the parent.
    struct Hooks {
        std::function<bool()> boxOpen;
        std::function<void(plat::gfx2d::DC&)> drawBox;
        std::function<bool()> paused;
        std::function<void()> opened;
        // The lines of the text band at the top of the picture (notices of the last seconds).
        std::function<std::vector<std::string>()> bandLines;
        // A button of the in-flight menu was chosen.
        std::function<void(int)> menuCommand;
    };
    static void setHooks(Hooks hooks);
    // The band lines of the last frame rendered, as the pilot read them.
    static const std::vector<std::string>& bandShown();

private:
    bool gamePaused() const;
    void onLeftButtonDown(uintptr_t flags, int x, int y);
    void takeSnapshot();
    void paintSnapshot();

    bool _frozen = false;
    void* _parent = nullptr;
    int _closeCode = 9;
    InFlightMenu _menu;
    std::unique_ptr<ObjectiveTitlePopup> _objectivesPopup;
    CockpitHelp _help;
    int _helpX = -1, _helpY = -1;
    std::shared_ptr<plat::gfx2d::Bitmap> _snapshot;
    void* _window = nullptr;
    int _frames = 0;
    bool _presentDue = false;
};

// The second in-flight window object that the cockpit model reads.
extern SimWindow* theSimWindow;
