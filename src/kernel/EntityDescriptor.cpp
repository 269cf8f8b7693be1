/*
 * Manages the descriptor's own copy of the entity name and filters the three descriptive texts,
 * which keep their old value when handed the "no value" text.
 */
#include "kernel/EntityDescriptor.h"

#include <cstring>

#include "platform/crt.h"

void EntityDescriptor::setName(const char* text, int length) {
    // The old buffer is freed before text is read, so text must not be the pointer returned by
    // name(). A null text leaves the name unset.
    delete[] _name;
    _name = nullptr;
    if (!text) return;
    int n = length < 0 ? 0 : length;
    if (n > kMaxNameLength) n = kMaxNameLength;
    // Reads at most n characters, so text needs no terminator within that length.
    int available = static_cast<int>(strnlen(text, static_cast<size_t>(n)));
    _name = new char[kMaxNameLength + 1];
    std::memcpy(_name, text, static_cast<size_t>(available));
    _name[available] = '\0';
}

void EntityDescriptor::copyName(char* buffer, int size) const {
    if (!buffer || size <= 0) return;
    buffer[0] = '\0';
    if (!_name) return;
    size_t n = std::strlen(_name);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    std::memcpy(buffer, _name, n);
    buffer[n] = '\0';
}

namespace {
bool isNoneText(const std::string& text) {
    return text.size() == std::strlen(kNoneText) && plat::crt::stricmp(text.c_str(), kNoneText) == 0;
}
}  // namespace

void EntityDescriptor::setText1(const std::string& text) {
    if (!isNoneText(text)) _text1 = text;
}
void EntityDescriptor::setText2(const std::string& text) {
    if (!isNoneText(text)) _text2 = text;
}
void EntityDescriptor::setText3(const std::string& text) {
    if (!isNoneText(text)) _text3 = text;
}
