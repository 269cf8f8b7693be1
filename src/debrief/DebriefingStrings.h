#pragma once
// The short texts the debriefing's lines and result are made of, each replaceable through
// "sim.ibx". Read once at start-up, before the main window exists.
#include <string>

class DebriefingStrings {
public:
    static constexpr int kCount = 26;
    static constexpr size_t kMaxLength = 254;

    // Fills the table from the settings' "[DebriefingStrings]" section (brackets included in
    // the name), defaults for what is missing.
    static void load();
    // The text of a key; the default until load, empty for an unknown key.
    static const std::string& get(const char* key);
    static const char* defaultText(const char* key);
};

inline const std::string& debriefString(const char* key) { return DebriefingStrings::get(key); }
