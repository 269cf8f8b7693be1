/*
 * Logs the result code and hands it to the shell's notifier when the event executes; a clone
 * carries the same code.
 */
#include "debrief/DelayedNotificationEvent.h"

#include "SimUnit/ShellNotifier.h"
#include "SimUnit/SimGlobals.h"
#include "platform/log.h"

int DelayedNotificationEvent::execute() {
    plat::log::info("mission result: the shell is told code %d", _code);
    SimGlobals::instance().shellNotifier().notify(_code, nullptr);
    return 0;
}

std::string DelayedNotificationEvent::describe() const {
    return "File: ..\\GlobalSimIncludes\\dbr.DelayedNotificationEvent Class: DelayedNotificationEvent";
}
