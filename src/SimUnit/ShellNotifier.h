#pragma once
// The one channel through which simulation-side code tells the shell what happened:
// numbered notifications 0 to 29 with an optional argument.
class ShellNotificationReceiver;

class ShellNotifier {
public:
    // Stores the receiver, replacing any earlier one, and returns it.
    ShellNotificationReceiver* setReceiver(ShellNotificationReceiver* receiver);
    ShellNotificationReceiver* receiver() const { return _receiver; }
    // The receiver's answer; false, and nothing happens, while none is registered.
    bool notify(int code, void* argument);

    // The call of a receiver's own notify: the receiver is the application's class, which every
    // receiver's constructor registers here, so the notifier needs no more than its name.
    using Dispatch = bool (*)(ShellNotificationReceiver* receiver, int code, void* argument);
    static void setDispatch(Dispatch dispatch);

private:
    ShellNotificationReceiver* _receiver = nullptr;
};
