#include "SimUnit/ShellNotifier.h"

#include "app/ShellNotificationReceiver.h"

ShellNotificationReceiver* ShellNotifier::setReceiver(ShellNotificationReceiver* receiver) {
    _receiver = receiver;
    return receiver;
}

bool ShellNotifier::notify(int code, void* argument) {
    if (!_receiver) return false;
    return _receiver->notify(code, argument);
}
