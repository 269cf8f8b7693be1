#include "ui/PrefPageWnd.h"

#include <algorithm>
#include <atomic>

namespace {
// Control handles start above the low numbers the toolkit keeps for its own items.
std::atomic<uintptr_t> nextHandle{0x1000};
}  // namespace

PrefControl::PrefControl() : _handle(nextHandle++) {}

void SkinSlider::setPos(int position) {
    _pos = std::clamp(position, _min, std::max(_min, _max));
    if (_notify)
        _notify->onMessage(kNotifyMessage, uintptr_t(uint32_t(_pos) << 16 | kThumbReleased), intptr_t(handle() & 0xFFFF));
}

void SkinButton::setCheck(bool checked, bool) { _checked = checked; }

intptr_t PrefPageWnd::onMessage(uint32_t, uintptr_t, intptr_t) { return 0; }

PrefControl* PrefPageWnd::item(int dialogItem) const {
    auto it = _items.find(dialogItem);
    return it == _items.end() ? nullptr : it->second;
}
