#include "app/ShellNotificationReceiver.h"

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"

ShellNotificationReceiver::ShellNotificationReceiver() = default;
ShellNotificationReceiver::~ShellNotificationReceiver() {
    ShellNotifier& n = SimGlobals::instance().shellNotifier();
    if (n.receiver() == this) n.setReceiver(nullptr);
}

bool ShellNotificationReceiver::activate(CMainWindow* window) {
    _window = window;
    SimGlobals::instance().shellNotifier().setReceiver(this);
    return true;
}

bool ShellNotificationReceiver::notify(int code, void*) { return code == 29; }
