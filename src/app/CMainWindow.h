#pragma once
// The application's main window. The simulation tells the shell's windows of some game events
// with window message 1330, the game-event id as first parameter, to it and all its descendants.
#include "app/AppWindow.h"

class CMainWindow : public AppWindow {
public:
    static constexpr int kSimEventMessage = 1330;

    CMainWindow();
    ~CMainWindow() override;

    // Null before the window is created.
    void* handle() const { return _handle; }
    void create();

private:
    void* _handle = nullptr;
};

// The one main window; null while there is none.
extern CMainWindow* theMainWindow;

// Window message 1330 to the main window and every descendant, when the main window exists.
void broadcastSimEvent(intptr_t eventId, intptr_t lParam);
