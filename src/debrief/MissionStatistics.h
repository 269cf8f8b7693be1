#pragma once
// A per-mission keyed statistics record of the scoring: values by a two-number key.
#include <cstdint>
#include <map>
#include <utility>

class MissionStatistics {
public:
    // The value under the key, created as 0 when absent.
    int32_t& value(int32_t a, int32_t b) { return _values[{a, b}]; }
    size_t size() const { return _values.size(); }

private:
    std::map<std::pair<int32_t, int32_t>, int32_t> _values;
};
