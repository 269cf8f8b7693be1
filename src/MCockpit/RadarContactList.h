#pragma once
// The contacts of a radar mode: the nearest targets of a scan, sorted by their key (nearest
// first), at most the capacity. The scan fills a back buffer that replaces the published one
// at once; the arrays are sized once, so a scan allocates nothing.
#include <cstdint>
#include <vector>

#include "MCockpit/RadarContact.h"

class RadarContactList {
public:
    explicit RadarContactList(int capacity);

    int capacity() const { return _capacity; }
    // Starts filling the back buffer.
    void beginScan() { _back.clear(); }
    // Sorted in after every contact with an equal or higher key; with the list full the farthest
    // gives way to a nearer one, and one no nearer than the farthest is dropped (false).
    bool insert(const RadarContact& contact);
    bool inBack(uint32_t packedId) const;
    // Whether a contact of the key would be kept by insert now.
    bool wouldKeep(float sortKey) const { return int(_back.size()) < _capacity || _back.back().sortKey < sortKey; }
    // The back buffer becomes the published picture.
    void publish() { _published.swap(_back); }

    int count() const { return int(_published.size()); }
    RadarContact& at(int i) { return _published[size_t(i)]; }
    const RadarContact& at(int i) const { return _published[size_t(i)]; }
    // The published index of the packed id, or -1.
    int indexOf(uint32_t packedId) const;
    void clear() {
        _published.clear();
        _back.clear();
    }

private:
    int _capacity;
    std::vector<RadarContact> _published, _back;
};
