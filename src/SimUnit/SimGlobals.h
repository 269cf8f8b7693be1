#pragma once
// The process-wide holder of what the simulation and the shell share: the render bridge of the
// in-flight display and the shell notifier. Created on first use, destroyed at exit.

class RenderBridge;
class RenderViews;
class ShellNotifier;

class SimGlobals {
public:
    static SimGlobals& instance();

    // The bridge the render bridge's library registered (defined beside the bridge, so a program
    // that asks for it links the bridge and its registration).
    RenderBridge& renderBridge();
    // The same bridge as the floors below it reach it.
    RenderViews& renderViews();
    ShellNotifier& shellNotifier() { return *_notifier; }

    SimGlobals();
    ~SimGlobals();
    SimGlobals(const SimGlobals&) = delete;
    SimGlobals& operator=(const SimGlobals&) = delete;

private:
    RenderViews* _renderViews = nullptr;
    ShellNotifier* _notifier;
};
