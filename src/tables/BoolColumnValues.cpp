/*
 * Converts between stored bytes and the caller's type. Reads turn any nonzero byte into true, 1 or
 * '1'; the typed setters reduce their value to 0 or 1 and go through set, which checks the index.
 * A failed read leaves out unchanged.
 */
#include "tables/BoolColumnValues.h"

bool BoolColumnValues::getString(int32_t i, std::string& out) const {
    if (!inRange(i)) return false;
    out.assign(1, v_[size_t(i)] ? '1' : '0');
    return true;
}

bool BoolColumnValues::getBool(int32_t i, bool& out) const {
    if (!inRange(i)) return false;
    out = v_[size_t(i)] != 0;
    return true;
}

bool BoolColumnValues::getFloat(int32_t i, float& out) const {
    if (!inRange(i)) return false;
    out = v_[size_t(i)] ? 1.0f : 0.0f;
    return true;
}

bool BoolColumnValues::getDouble(int32_t i, double& out) const {
    if (!inRange(i)) return false;
    out = v_[size_t(i)] ? 1.0 : 0.0;
    return true;
}

bool BoolColumnValues::getInt(int32_t i, int32_t& out) const {
    if (!inRange(i)) return false;
    out = v_[size_t(i)] ? 1 : 0;
    return true;
}

bool BoolColumnValues::getLong(int32_t i, int32_t& out) const { return getInt(i, out); }

bool BoolColumnValues::set(int32_t i, uint8_t value) {
    if (!inRange(i)) return false;
    v_[size_t(i)] = value;
    return true;
}

// The text counts by its integer value, so "2" is stored as 1.
bool BoolColumnValues::setString(int32_t i, const std::string& value) { return set(i, textToInt(value) != 0); }
bool BoolColumnValues::setBool(int32_t i, bool value) { return set(i, uint8_t(value)); }
// Compared with zero rather than truncated, so 0.4 is true.
bool BoolColumnValues::setFloat(int32_t i, float value) { return set(i, value != 0.0f); }
bool BoolColumnValues::setDouble(int32_t i, double value) { return set(i, value != 0.0); }
bool BoolColumnValues::setInt(int32_t i, int32_t value) { return set(i, value != 0); }
bool BoolColumnValues::setLong(int32_t i, int32_t value) { return set(i, value != 0); }

// The new value is false; with three values present the index returned is 3.
int32_t BoolColumnValues::append() {
    v_.push_back(0);
    return int32_t(v_.size()) - 1;
}

bool BoolColumnValues::remove(int32_t i) {
    if (!inRange(i)) return false;
    // Later values move down: after removing 1, the old 2 is at 1.
    v_.erase(v_.begin() + i);
    return true;
}
