/*
 * Keeps one number per record in a vector and converts between the stored type and whichever type
 * the caller asks for. The typed getters and setters run through get and set, which check the
 * record number before they touch the vector. append and remove change the length, so the owner
 * must call them on all columns of a table together to keep record numbers aligned. Kind is only
 * reported by kind(), which lets two classes share one stored type.
 */
#pragma once
// The four number kinds share one array; they differ in the stored type and its text form.
#include <type_traits>
#include <vector>

#include "tables/ColumnValues.h"

template <class T, int32_t Kind>
class NumericColumnValues : public ColumnValues {
public:
    // The text form is picked at compile time from T; out keeps its old content when i is out of
    // range.
    bool getString(int32_t i, std::string& out) const override {
        if (!inRange(i)) return false;
        if constexpr (std::is_same_v<T, float>)
            out = floatToText(v_[size_t(i)]);
        else if constexpr (std::is_same_v<T, double>)
            out = doubleToText(v_[size_t(i)]);
        else
            out = intToText(v_[size_t(i)]);
        return true;
    }
    bool getBool(int32_t i, bool& out) const override { return get(i, out, [](T v) { return v != T(0); }); }
    bool getFloat(int32_t i, float& out) const override {
        // Doubles go through narrow instead of a plain cast; both arms still have to compile for
        // each T.
        return get(i, out, [](T v) { return std::is_same_v<T, double> ? narrow(double(v)) : float(v); });
    }
    bool getDouble(int32_t i, double& out) const override { return get(i, out, [](T v) { return double(v); }); }
    bool getInt(int32_t i, int32_t& out) const override { return get(i, out, toInt); }
    bool getLong(int32_t i, int32_t& out) const override { return get(i, out, toInt); }

    bool setString(int32_t i, const std::string& value) override {
        if constexpr (std::is_integral_v<T>)
            return set(i, textToInt(value));
        else if constexpr (std::is_same_v<T, float>)
            return set(i, narrow(textToFloating(value)));
        else
            return set(i, textToFloating(value));
    }
    bool setBool(int32_t i, bool value) override { return set(i, value ? T(1) : T(0)); }
    bool setFloat(int32_t i, float value) override { return set(i, fromFloating(double(value))); }
    bool setDouble(int32_t i, double value) override { return set(i, fromFloating(value)); }
    bool setInt(int32_t i, int32_t value) override { return set(i, T(value)); }
    bool setLong(int32_t i, int32_t value) override { return set(i, T(value)); }

    // A new record starts as zero and its index is returned, so the first append gives 0.
    int32_t append() override {
        v_.push_back(T(0));
        return int32_t(v_.size()) - 1;
    }
    void reserve(int32_t n) override { v_.reserve(size_t(n > 0 ? n : 0)); }
    // Later values move down by one: removing index 1 from {5, 6, 7} leaves 7 at index 1.
    bool remove(int32_t i) override {
        if (!inRange(i)) return false;
        v_.erase(v_.begin() + i);
        return true;
    }
    int32_t count() const override { return int32_t(v_.size()); }
    int32_t kind() const override { return Kind; }

private:
    static int32_t toInt(T v) {
        if constexpr (std::is_integral_v<T>)
            return int32_t(v);
        else
            return truncate(double(v));
    }
    static T fromFloating(double v) {
        if constexpr (std::is_integral_v<T>)
            return T(truncate(v));
        else if constexpr (std::is_same_v<T, float>)
            return narrow(v);
        else
            return v;
    }
    // out is written only after the range check, so a refused read leaves the caller's value
    // alone.
    template <class Out, class F>
    bool get(int32_t i, Out& out, F convert) const {
        if (!inRange(i)) return false;
        out = Out(convert(v_[size_t(i)]));
        return true;
    }
    bool set(int32_t i, T value) {
        if (!inRange(i)) return false;
        v_[size_t(i)] = value;
        return true;
    }

    std::vector<T> v_;
};
