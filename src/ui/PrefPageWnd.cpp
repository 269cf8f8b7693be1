/*
 * Looks up bound controls by dialog item; the base page handles no messages itself.
 */
#include "ui/PrefPageWnd.h"

intptr_t PrefPageWnd::onMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

PrefControl* PrefPageWnd::item(int dialogItem) const {
    auto it = _items.find(dialogItem);
    return it == _items.end() ? nullptr : it->second;
}
