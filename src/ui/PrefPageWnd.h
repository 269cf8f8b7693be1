#pragma once
// The preference pages' base: it binds skinned controls to its dialog items and takes their
// notifications.
#include <cstdint>
#include <map>
#include <string>

#include "ui/PrefControl.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"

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
