#pragma once
// The arguments of a phrase: up to 12 texts, 12 integers and 12 floats. Template placeholders
// number them from 1; argument n is element n - 1. What goes past 12 of a kind is ignored.
#include <cstdint>
#include <string>

class PhraseArgs {
public:
    static constexpr int kMax = 12;

    PhraseArgs() = default;
    void clear() { textCount = integerCount = realCount = 0; }
    void addText(const std::string& text) {
        if (textCount < kMax) texts[textCount++] = text;
    }
    void addInteger(int32_t v) {
        if (integerCount < kMax) integers[integerCount++] = v;
    }
    void addReal(float v) {
        if (realCount < kMax) reals[realCount++] = v;
    }
    // Empty or 0 for an index outside the arguments given.
    const std::string& text(int i) const;
    int32_t integer(int i) const { return i >= 0 && i < integerCount ? integers[i] : 0; }
    float real(int i) const { return i >= 0 && i < realCount ? reals[i] : 0.0f; }

    std::string texts[kMax];
    int textCount = 0;
    int32_t integers[kMax] = {};
    int integerCount = 0;
    float reals[kMax] = {};
    int realCount = 0;
};
