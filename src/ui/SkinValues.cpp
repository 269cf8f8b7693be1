/*
 * Turns the text of layout files into numbers, rectangles, points and colours. readValue fetches
 * the raw text from the cached profile, splitTokens cuts it at the caller's separators and
 * parseInt converts each token. Style loaders first walk readKeyList and match the names with
 * keyIs, so a key that is absent can be told from one that is given but empty.
 */
#include "ui/SkinValues.h"

#include <cstring>
#include <limits>

#include "kernel/CachedProfile.h"

namespace skin {

int32_t parseInt(const char* p) {
    if (!p) return 0;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Clamping at 2147483648 after each digit keeps the 64-bit value from overflowing on long
        // input. That limit is one above the largest int32_t, so "-2147483648" comes out exact
        // while "2147483648" becomes 2147483647.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1) v = int64_t(std::numeric_limits<int32_t>::max()) + 1;
    }
    if (negative) return int32_t(-v);
    return v > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(v);
}

// strchr also finds the terminating zero, hence the extra test that the character is not zero.
// With the narrow separators "10, 20" gives "10" and " 20", and parseInt then skips the blank.
std::vector<std::string> splitTokens(const std::string& value, const char* separators) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && std::strchr(separators, value[i]) && value[i]) ++i;
        size_t j = i;
        while (j < value.size() && !(std::strchr(separators, value[j]) && value[j])) ++j;
        if (j > i) out.push_back(value.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string readValue(const std::string& file, const std::string& section, const std::string& key, size_t bufferSize) {
    // At least two bytes, so that there is room for one character and the terminator.
    std::vector<char> buf(bufferSize < 2 ? 2 : bufferSize, 0);
    getCachedProfileString(section.c_str(), key.c_str(), "", buf.data(), uint32_t(buf.size()), file.c_str());
    buf.back() = 0;
    return std::string(buf.data());
}

int32_t readInt(const std::string& file, const std::string& section, const std::string& key, int32_t def) {
    // Ten bytes hold nine characters and the terminator, so a longer number is cut before it is
    // parsed.
    const std::string v = readValue(file, section, key, 10);
    return v.empty() ? def : parseInt(v.c_str());
}

std::vector<std::string> readKeyList(const std::string& file, const std::string& section) {
    char buf[1024] = {};
    // The count the cache answers for a list from memory is its first name's length: the list
    // runs to its empty name instead.
    getCachedProfileString(section.c_str(), nullptr, "", buf, sizeof buf, file.c_str());
    // Two closing zeros guarantee that the last name ends and that an empty name follows it, even
    // when the list fills the buffer.
    buf[sizeof buf - 1] = buf[sizeof buf - 2] = 0;
    std::vector<std::string> keys;
    size_t i = 0;
    const size_t end = sizeof buf - 1;
    while (i < end && buf[i]) {
        const size_t len = strnlen(buf + i, end - i);
        keys.emplace_back(buf + i, len);
        i += len + 1;
    }
    return keys;
}

bool keyIs(const std::string& key, const char* name) {
    size_t i = 0;
    for (; name[i]; ++i) {
        if (i >= key.size()) return false;
        char a = key[i], b = name[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    // The whole key must be used up: "rect2" does not match "rect".
    return i == key.size();
}

}  // namespace skin

namespace ui = plat::ui;

bool readIniRect(ui::Rect& out, const std::string& file, const std::string& section, const std::string& key) {
    const auto t = skin::splitTokens(skin::readValue(file, section, key, 260), skin::kFullSeparators);
    if (t.size() < 4) {
        // A short value also wipes what the caller had in out, so defaults set beforehand do not
        // survive it.
        out = ui::Rect{};
        return false;
    }
    out = ui::Rect{skin::parseInt(t[0].c_str()), skin::parseInt(t[1].c_str()), skin::parseInt(t[2].c_str()),
                   skin::parseInt(t[3].c_str())};
    return true;
}

bool readIniPoint(ui::Point& out, const std::string& file, const std::string& section, const std::string& key) {
    const auto t = skin::splitTokens(skin::readValue(file, section, key, 260), skin::kFullSeparators);
    if (t.size() < 2) {
        out = ui::Point{};
        return false;
    }
    out = ui::Point{skin::parseInt(t[0].c_str()), skin::parseInt(t[1].c_str())};
    return true;
}

bool parseColor(skin::Colour& out, const std::string& value) {
    const auto t = skin::splitTokens(value, skin::kNarrowSeparators);
    uint32_t c[3] = {0, 0, 0};
    // Components wrap instead of saturating: 300 becomes 44 and -1 becomes 255. The value
    // "255,128,0" gives 0x000080FF, red in the lowest byte.
    for (size_t i = 0; i < 3 && i < t.size(); ++i) c[i] = uint32_t(skin::parseInt(t[i].c_str())) & 0xFF;
    out = c[0] | c[1] << 8 | c[2] << 16;
    return t.size() >= 3;
}

bool readIniColor(skin::Colour& out, const std::string& file, const std::string& section, const std::string& key) {
    return parseColor(out, skin::readValue(file, section, key, 260));
}

int parseRectInto(ui::Rect& out, const std::string& value, const char* separators) {
    const auto t = skin::splitTokens(value, separators);
    int32_t* f[4] = {&out.left, &out.top, &out.right, &out.bottom};
    int n = 0;
    // Fields without a token keep their old values: "10,20" sets left and top, leaves right and
    // bottom alone and returns 2.
    for (; n < 4 && size_t(n) < t.size(); ++n) *f[n] = skin::parseInt(t[size_t(n)].c_str());
    return n;
}
