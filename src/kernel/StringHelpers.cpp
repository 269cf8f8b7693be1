/*
 * Edits text by repeated find and replace on std::string. The in-place functions change the
 * caller's string and return a reference or pointer to it, while the others work on a copy.
 * Matching is by single char, with no notion of multi-byte characters.
 */
#include "kernel/StringHelpers.h"

#include "platform/crt.h"

std::string& collapseSpacesAround(std::string& t, char c) {
    // Each loop resumes where the last replacement could have made a new first match.
    for (size_t i = t.find("  "); i != std::string::npos; i = t.find("  ", i)) t.erase(i, 1);
    // Braces pick the initializer-list constructor: two characters, c and a blank, not a repeat
    // count.
    const std::string after{c, ' '};
    for (size_t i = t.find(after); i != std::string::npos; i = t.find(after, i)) t.erase(i + 1, 1);
    const std::string before{' ', c};
    for (size_t i = t.find(before); i != std::string::npos; i = t.find(before, i == 0 ? 0 : i - 1)) t.erase(i, 1);
    if (!t.empty()) {
        // One blank per end is enough, since runs were collapsed above. A text of one blank is
        // empty after this, hence the second check before back().
        if (t.front() == ' ') t.erase(0, 1);
        if (!t.empty() && t.back() == ' ') t.pop_back();
    }
    return t;
}

std::string collapseSpacesCopy(const std::string& text, char c) {
    std::string t = text;
    collapseSpacesAround(t, c);
    return t;
}

std::string* replaceFirstInPlace(std::string& text, const std::string& search, const std::string& replacement) {
    size_t i = text.find(search);
    if (i == std::string::npos) return nullptr;
    text.replace(i, search.size(), replacement);
    return &text;
}

std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
    std::string t = text;
    // An empty search matches at every position, so the text is returned unchanged.
    if (search.empty()) return t;
    if (replacement.find(search) != std::string::npos) {
        // Repeating from the start would never end: one left-to-right pass instead.
        std::string out;
        size_t from = 0;
        for (size_t i = t.find(search); i != std::string::npos; i = t.find(search, from)) {
            out.append(t, from, i - from).append(replacement);
            from = i + search.size();
        }
        return out.append(t, from, std::string::npos);
    }
    // A new first match must overlap the replaced text, so resume just before it.
    for (size_t i = t.find(search); i != std::string::npos;) {
        t.replace(i, search.size(), replacement);
        // Steps back search.size() - 1 characters, stopping at 0 so the unsigned index cannot
        // wrap. With "aabb" and "ab" -> "", the match at 1 leaves "ab"; the search resumes at 0
        // and finds the new match.
        i = t.find(search, i >= search.size() - 1 ? i - (search.size() - 1) : 0);
    }
    return t;
}

std::string removeChars(const std::string& text, const std::string& set) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text)
        if (set.find(ch) == std::string::npos) out.push_back(ch);
    return out;
}

std::string toUpperCopy(const std::string& text) {
    std::string out = text;
    for (char& ch : out) ch = plat::crt::toUpper(ch);
    return out;
}
