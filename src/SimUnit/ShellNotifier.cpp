/*
 * Forwards a notification to the stored receiver through one function pointer shared by the whole
 * process.
 */
#include "SimUnit/ShellNotifier.h"

#include <atomic>

namespace {
std::atomic<ShellNotifier::Dispatch> dispatchToReceiver{nullptr};
}  // namespace

// Pairs with the acquire load in notify: a thread that sees the pointer also sees everything
// written before it was stored.
void ShellNotifier::setDispatch(Dispatch dispatch) { dispatchToReceiver.store(dispatch, std::memory_order_release); }

ShellNotificationReceiver* ShellNotifier::setReceiver(ShellNotificationReceiver* receiver) {
    _receiver = receiver;
    return receiver;
}

bool ShellNotifier::notify(int code, void* argument) {
    if (!_receiver) return false;
    Dispatch dispatch = dispatchToReceiver.load(std::memory_order_acquire);
    return dispatch && dispatch(_receiver, code, argument);
}
