#pragma once
// The weapons' motion parameters, read from "Weapons.ibx" in the [Weapons] "weaponsPath" folder.
#include <string>

class WeaponMotionParams {
public:
    // Reads the parameter file again; false when it cannot be opened.
    static bool load();
    // How many times the file was read in this run.
    static int loadCount();
    static const std::string& filePath();
    // Parameter i of the global record (0 for an index outside it or before a value is set).
    static float value(int index);
    static void setValue(int index, float v);
    static constexpr int kValueCount = 32;
};
