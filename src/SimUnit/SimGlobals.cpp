#include "SimUnit/SimGlobals.h"

#include "CockpitRender/RenderBridge.h"
#include "SimUnit/ShellNotifier.h"

SimGlobals& SimGlobals::instance() {
    static SimGlobals globals;
    return globals;
}

SimGlobals::SimGlobals() : _renderBridge(new RenderBridge), _notifier(new ShellNotifier) {}

SimGlobals::~SimGlobals() {
    delete _renderBridge;
    delete _notifier;
}
