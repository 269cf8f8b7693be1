#pragma once
// The shell's receiver of the simulation's notifications. It belongs to the main window and
// registers itself with the ShellNotifier when the window is up.
class CMainWindow;

class ShellNotificationReceiver {
public:
    ShellNotificationReceiver();
    virtual ~ShellNotificationReceiver();

    // Stores the window and registers with the notifier of SimGlobals.
    bool activate(CMainWindow* window);
    // True for code 29, false for every other code.
    virtual bool notify(int code, void* argument);

    CMainWindow* mainWindow() const { return _window; }

private:
    CMainWindow* _window = nullptr;
};
