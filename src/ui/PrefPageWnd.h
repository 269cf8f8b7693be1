#pragma once
// The preference pages' base and the two skinned controls they bind to dialog items. Until the
// toolkit's skins arrive the controls keep their state only (no drawing); each has a handle of
// its own so a page can tell its senders apart, as with child windows.
#include <cstdint>
#include <map>
#include <string>

class PrefPageWnd;

class PrefControl {
public:
    PrefControl();
    virtual ~PrefControl() = default;
    PrefControl(const PrefControl&) = delete;
    PrefControl& operator=(const PrefControl&) = delete;
    uintptr_t handle() const { return _handle; }

private:
    uintptr_t _handle;
};

class SkinSlider : public PrefControl {
public:
    static constexpr uint32_t kNotifyMessage = 1335;
    static constexpr int kThumbReleased = 4;

    SkinSlider(PrefPageWnd* notify, int minimum = 0, int maximum = 100) : _notify(notify), _min(minimum), _max(maximum) {}
    // Clamped to the range; tells the notify page (message 1335: position << 16 | 4, and the low
    // word of this slider's handle).
    void setPos(int position);
    int pos() const { return _pos; }

private:
    PrefPageWnd* _notify;
    int _min, _max;
    int _pos = 0;
};

class SkinButton : public PrefControl {
public:
    void setCheck(bool checked, bool redraw);
    bool isChecked() const { return _checked; }
    // disable: state 2 (disabled), else 1 (normal).
    void enable(bool disable) { _state = disable ? 2 : 1; }
    int state() const { return _state; }

private:
    bool _checked = false;
    int _state = 1;
};

class PrefPageWnd {
public:
    PrefPageWnd(const char* className, int dialogId) : _className(className), _dialogId(dialogId) {}
    virtual ~PrefPageWnd() = default;
    PrefPageWnd(const PrefPageWnd&) = delete;
    PrefPageWnd& operator=(const PrefPageWnd&) = delete;

    // The page's window messages (the controls' notifications); 0 when not handled.
    virtual intptr_t onMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
    const std::string& className() const { return _className; }
    int dialogId() const { return _dialogId; }
    // The control bound to a dialog item; null when none.
    PrefControl* item(int dialogItem) const;

protected:
    // The page keeps the control; binding an item again replaces it.
    void bind(int dialogItem, PrefControl* control) { _items[dialogItem] = control; }

private:
    std::string _className;
    int _dialogId;
    std::map<int, PrefControl*> _items;
};
