#pragma once
// The application's main window. The simulation tells the shell's windows of some game events
// with window message 1330, the game-event id as first parameter, to it and all its descendants.
#include <memory>

#include "app/AppWindow.h"

class CLTgenAPI;

class CMainWindow : public AppWindow {
public:
    static constexpr int kSimEventMessage = 1330;
    static constexpr int kClientWidth = 640, kClientHeight = 480;

    CMainWindow();
    ~CMainWindow() override;

    // Null before the window is created.
    void* handle() const { return _handle; }
    // Opens the window: captioned, its 640 x 480 client area centred on the screen.
    void create();
    // The renderer interface of the window, in theCLTgenAPI.
    CLTgenAPI* createRenderer();
    // True once the window has been asked to close.
    bool closing() const { return _closing; }

private:
    void* _handle = nullptr;
    std::unique_ptr<CLTgenAPI> _renderer;
    bool _closing = false;
};

// The one main window; null while there is none.
extern CMainWindow* theMainWindow;

// Window message 1330 to the main window and every descendant, when the main window exists.
void broadcastSimEvent(intptr_t eventId, intptr_t lParam);
