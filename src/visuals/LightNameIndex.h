#pragma once
// The program-wide dictionary light name -> light index, from 1, counting up as new names
// appear in any model, so a light of a given name has the same index in every model.
#include <map>
#include <string>

class LightNameIndex {
public:
    // The index of the name, or -1 when no model has used it.
    static int find(const std::string& name);
    // The index of the name, given the next one when the name is new.
    static int indexOf(const std::string& name);
    static const std::map<std::string, int>& all();
    static void clear();
};
