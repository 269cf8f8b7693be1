#pragma once
// The weapons' motion parameters, read from "Weapons.ibx" in the [Weapons] "weaponsPath" folder.
#include <string>

class WeaponMotionParams {
public:
    // The motion record of one weapon type and variant.
    struct Record {
        float maxRange = 0.0f;  // m
    };
    // The record of the type and variant; an empty record (range 0) when none was set.
    static Record lookup(int type, int variant);
    static void setRecord(int type, int variant, const Record& record);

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
