#pragma once
// The process-wide holder of what the simulation and the shell share: the render bridge of the
// in-flight display and the shell notifier. Created on first use, destroyed at exit.

class RenderBridge;
class ShellNotifier;

class SimGlobals {
public:
    static SimGlobals& instance();

    RenderBridge& renderBridge() { return *_renderBridge; }
    ShellNotifier& shellNotifier() { return *_notifier; }

    SimGlobals();
    ~SimGlobals();
    SimGlobals(const SimGlobals&) = delete;
    SimGlobals& operator=(const SimGlobals&) = delete;

private:
    RenderBridge* _renderBridge;
    ShellNotifier* _notifier;
};
