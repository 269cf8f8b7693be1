/*
 * Collects contacts in a back list of limited size, sorted by descending sortKey, and looks up ids
 * in the back and published lists.
 */
#include "MCockpit/RadarContactList.h"

// A capacity of at least 1 ensures that a full back list has a last element for insert to compare.
RadarContactList::RadarContactList(int capacity) : _capacity(capacity > 0 ? capacity : 1) {
    _published.reserve(size_t(_capacity));
    _back.reserve(size_t(_capacity));
}

bool RadarContactList::insert(const RadarContact& contact) {
    if (int(_back.size()) >= _capacity) {
        // A full list drops its lowest key only for a higher one: with 5 last, a new 5 is refused
        // and a 6 replaces it.
        if (_back.back().sortKey >= contact.sortKey) return false;
        _back.pop_back();
    }
    auto at = _back.begin();
    while (at != _back.end() && at->sortKey >= contact.sortKey) ++at;
    _back.insert(at, contact);
    return true;
}

bool RadarContactList::inBack(uint32_t packedId) const {
    for (const RadarContact& c : _back)
        if (c.packedId == packedId) return true;
    return false;
}

int RadarContactList::indexOf(uint32_t packedId) const {
    for (size_t i = 0; i < _published.size(); ++i)
        if (_published[i].packedId == packedId) return int(i);
    return -1;
}
