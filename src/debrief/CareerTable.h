#pragma once
// Record access by column name on one table of the tables set, for the career code. A table
// that is not loaded has no records; a failed read gives the default. Pilot files are user
// data: sums saturate instead of overflowing, and a non-finite number reads as 0.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "tables/TablesManager.h"

namespace career {

inline int32_t clamp32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}
inline void addTo(int32_t& total, int64_t value) { total = clamp32(int64_t(total) + value); }

class Table {
public:
    Table(TablesManager* tables, const std::string& name) : _t(tables), _name(name) {
        _h = _t ? _t->findTable(name) : 0;
        if (_h < 0) _h = 0;
    }
    bool exists() const { return _h > 0; }
    int32_t handle() const { return _h; }
    int32_t count() const {
        if (!_h) return 0;
        const int32_t n = _t->recordCount(_h);
        return n > 0 ? n : 0;
    }
    bool has(const char* column) const { return _h && _t->getColumnIndex(_h, column) >= 0; }
    int32_t integer(int32_t r, const char* column) const {
        int32_t v = 0;
        if (_h) _t->getLongByName(_h, column, r, v);
        return v;
    }
    bool flag(int32_t r, const char* column) const {
        bool v = false;
        if (_h) _t->getBoolByName(_h, column, r, v);
        return v;
    }
    double real(int32_t r, const char* column) const {
        float v = 0.0f;
        if (_h) _t->getFloatByName(_h, column, r, v);
        return std::isfinite(v) ? double(v) : 0.0;
    }
    std::string text(int32_t r, const char* column) const {
        std::string v;
        if (_h) _t->getStringByName(_h, column, r, v);
        return v;
    }
    // The first record whose key column holds the key (case ignored), -1 when none; matches
    // receives how many do.
    int32_t find(const char* column, const std::string& key, int32_t* matches = nullptr) const {
        int32_t first = -1, n = 0;
        const int32_t c = _h ? _t->getColumnIndex(_h, column) : -1;
        for (int32_t r = 0, e = c >= 0 ? count() : 0; r < e; ++r) {
            std::string v;
            if (!_t->getString(_h, c, r, v) || !equalsNoCase(v, key)) continue;
            if (first < 0) first = r;
            ++n;
        }
        if (matches) *matches = n;
        return first;
    }
    int32_t findInt(const char* column, int32_t key, int32_t* matches = nullptr) const {
        int32_t first = -1, n = 0;
        const int32_t c = _h ? _t->getColumnIndex(_h, column) : -1;
        for (int32_t r = 0, e = c >= 0 ? count() : 0; r < e; ++r) {
            int32_t v = 0;
            if (!_t->getLong(_h, c, r, v) || v != key) continue;
            if (first < 0) first = r;
            ++n;
        }
        if (matches) *matches = n;
        return first;
    }
    // Appends a record with every column at its default; -1 when the table is not loaded.
    int32_t append() { return _h ? _t->addRecord(_h) : -1; }
    void setInteger(int32_t r, const char* column, int32_t v) {
        if (_h && r >= 0) _t->setLongByName(_h, column, r, v);
    }
    void setFlag(int32_t r, const char* column, bool v) {
        if (_h && r >= 0) _t->setBoolByName(_h, column, r, v);
    }
    void setReal(int32_t r, const char* column, double v) {
        if (_h && r >= 0) _t->setDoubleByName(_h, column, r, v);
    }
    void setText(int32_t r, const char* column, const std::string& v) {
        if (_h && r >= 0) _t->setStringByName(_h, column, r, v);
    }
    // Writes the table's group to its file (the pilot's, stamped, for the group Player).
    bool save() { return _h && _t->save(_h, nullptr, true); }

    static bool equalsNoCase(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x != y && std::tolower(x) != std::tolower(y)) return false;
        }
        return true;
    }

private:
    TablesManager* _t;
    std::string _name;
    int32_t _h = 0;
};

}  // namespace career
