#pragma once
// Reads a list from a count-then-fill facade (see ShellFacades.h): one call with no array for
// the count, one to fill. The fill may answer fewer records than it counted, never more.
#include <algorithm>
#include <vector>

// False when the fill fails (records then empty); no records is a success.
template <class Record, class Facade>
bool fetchFacadeRecords(Facade&& facade, std::vector<Record>& records) {
    records.clear();
    int n = 0;
    facade(static_cast<Record*>(nullptr), n);
    if (n <= 0) return true;
    records.resize(size_t(n));
    if (!facade(records.data(), n)) return records.clear(), false;
    records.resize(size_t(std::clamp(n, 0, int(records.size()))));
    return true;
}
