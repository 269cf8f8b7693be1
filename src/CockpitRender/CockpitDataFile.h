#pragma once
// A cockpit display-data record written as text, one "field=value" a line ('#' starts a
// comment): the fixtures of the cockpit tool and its tests. Angles are given in degrees.
#include <string>

class CockpitDisplayData;

// Fills the record from the file; false with the reason (file and line) for an unknown field,
// a value that is not a number, or a file that cannot be read.
bool readCockpitDataFile(const std::string& path, CockpitDisplayData& data, std::string& why);
bool parseCockpitData(const std::string& text, CockpitDisplayData& data, std::string& why);
