#pragma once
// Small text helpers used on names, keys and phrase fragments.
#include <string>

// Collapses blank runs, drops blanks on both sides of c, then one leading and one trailing
// blank; changes text in place and returns it.
std::string& collapseSpacesAround(std::string& text, char c);
std::string collapseSpacesCopy(const std::string& text, char c);
// Replaces the first occurrence of search; null (text unchanged) when there is none.
std::string* replaceFirstInPlace(std::string& text, const std::string& search, const std::string& replacement);
// Replaces the first occurrence again and again, searching from the start each time, so a
// replacement that creates a new match is replaced too ("abb", "ab" -> "a" gives "a").
std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement);
// The text without any character that occurs in set.
std::string removeChars(const std::string& text, const std::string& set);
std::string toUpperCopy(const std::string& text);
