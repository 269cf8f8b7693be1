#include "debrief/DelayedNotificationEvent.h"

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"

int DelayedNotificationEvent::execute() {
    SimGlobals::instance().shellNotifier().notify(_code, nullptr);
    return 0;
}

std::string DelayedNotificationEvent::describe() const {
    return "File: ..\\GlobalSimIncludes\\dbr.DelayedNotificationEvent Class: DelayedNotificationEvent";
}
