/*
 * Keeps one text per record and converts on each access, so a number read from a text column is
 * parsed anew every time. Typed setters turn their value into text and pass it to set, which does
 * the range check; setString does its own. A refused read leaves out untouched.
 */
#include "tables/StringColumnValues.h"

bool StringColumnValues::getString(int32_t i, std::string& out) const {
    if (!inRange(i)) return false;
    out = v_[size_t(i)];
    return true;
}

// Truth is decided by the parsed number, which matches the "1" and "0" that setBool stores.
bool StringColumnValues::getBool(int32_t i, bool& out) const {
    if (!inRange(i)) return false;
    out = textToInt(v_[size_t(i)]) != 0;
    return true;
}

bool StringColumnValues::getFloat(int32_t i, float& out) const {
    if (!inRange(i)) return false;
    out = narrow(textToFloating(v_[size_t(i)]));
    return true;
}

bool StringColumnValues::getDouble(int32_t i, double& out) const {
    if (!inRange(i)) return false;
    out = textToFloating(v_[size_t(i)]);
    return true;
}

bool StringColumnValues::getInt(int32_t i, int32_t& out) const {
    if (!inRange(i)) return false;
    out = textToInt(v_[size_t(i)]);
    return true;
}

bool StringColumnValues::getLong(int32_t i, int32_t& out) const { return getInt(i, out); }

// Takes the text by value so that the strings freshly made by the typed setters are moved in, not
// copied.
bool StringColumnValues::set(int32_t i, std::string value) {
    if (!inRange(i)) return false;
    v_[size_t(i)] = std::move(value);
    return true;
}

bool StringColumnValues::setString(int32_t i, const std::string& value) {
    if (!inRange(i)) return false;
    v_[size_t(i)] = value;  // no copy of its own first: a table load stores every text this way
    return true;
}
bool StringColumnValues::setBool(int32_t i, bool value) { return set(i, value ? "1" : "0"); }
bool StringColumnValues::setFloat(int32_t i, float value) { return set(i, floatToText(value)); }
bool StringColumnValues::setDouble(int32_t i, double value) { return set(i, doubleToText(value)); }
bool StringColumnValues::setInt(int32_t i, int32_t value) { return set(i, intToText(value)); }
bool StringColumnValues::setLong(int32_t i, int32_t value) { return set(i, intToText(value)); }

int32_t StringColumnValues::append() {
    v_.emplace_back();
    return int32_t(v_.size()) - 1;
}

// Texts after i move down one index, as in the numeric columns.
bool StringColumnValues::remove(int32_t i) {
    if (!inRange(i)) return false;
    v_.erase(v_.begin() + i);
    return true;
}
