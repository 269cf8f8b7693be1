#pragma once
// The value syntax of the layout files: token separators, the number rule, and the readers of
// rectangles, points and colours. Every read goes through the cached profile reader.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/video/ui.h"

namespace skin {

using Colour = uint32_t;  // 0x00BBGGRR

// Space, comma, tab, line feed: rectangles and points of readIniRect and readIniPoint.
inline constexpr const char* kFullSeparators = " ,\t\n";
// Comma, tab, line feed: colours, bitmap specs and what style loaders parse themselves.
inline constexpr const char* kNarrowSeparators = ",\t\n";

// Blanks skipped, an optional sign, then digits up to the first other character; no digits
// read as 0; values beyond 32 bits saturate.
int32_t parseInt(const char* text);
// Tokens split at any of the separators; runs of separators count as one.
std::vector<std::string> splitTokens(const std::string& value, const char* separators);

// A value of at most bufferSize - 1 characters (1024 for the style loaders, 260 for the
// readers); empty when not given.
std::string readValue(const std::string& file, const std::string& section, const std::string& key,
                      size_t bufferSize = 1024);
// An integer of at most 9 characters; def when not given.
int32_t readInt(const std::string& file, const std::string& section, const std::string& key, int32_t def);
// The section's key names in file order, as far as they fit a list of 1024 characters.
std::vector<std::string> readKeyList(const std::string& file, const std::string& section);
// Case-blind comparison of key names.
bool keyIs(const std::string& key, const char* name);

}  // namespace skin

// Four integers (full separators): left, top, right, bottom; else the empty rectangle and false.
bool readIniRect(plat::ui::Rect& out, const std::string& file, const std::string& section, const std::string& key);
// Two integers x, y (full separators); else (0, 0) and false.
bool readIniPoint(plat::ui::Point& out, const std::string& file, const std::string& section, const std::string& key);
// Red, green, blue (narrow separators), each its low 8 bits; false with the components read so
// far when fewer than three are given.
bool readIniColor(skin::Colour& out, const std::string& file, const std::string& section, const std::string& key);
// The same rules on a value at hand.
bool parseColor(skin::Colour& out, const std::string& value);
// As many of left, top, right, bottom as the value gives (narrow separators); how many.
int parseRectInto(plat::ui::Rect& out, const std::string& value, const char* separators);
