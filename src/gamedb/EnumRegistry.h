#pragma once
// The keyword dictionary of mission data: keyword to the integer the simulation works with.
// Keys compare without regard to ASCII letter case; the first insertion of a keyword wins.
// Depends on the standard library only, so the tables generator can check data with it.
#include <cstdint>
#include <map>
#include <string>

class EnumRegistry {
public:
    struct NoCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    // Empties the dictionary and inserts the fixed list of keywords.
    void build();
    // The keyword's value; an unknown keyword is entered with 0 and gives 0.
    int32_t lookup(const std::string& keyword);
    // The keyword's value without entering it; false when unknown.
    bool find(const std::string& keyword, int32_t& value) const;
    size_t size() const { return _values.size(); }

private:
    std::map<std::string, int32_t, NoCaseLess> _values;
};

// A new dictionary with the fixed list (the mission context owns it).
EnumRegistry* buildEnumRegistry();
int32_t lookupEnumValue(EnumRegistry* dictionary, const std::string& keyword);
