#pragma once
// A folder and a file name, copied from the two arguments.
#include <string>

struct PathPair {
    std::string folder;
    std::string file;
    PathPair(std::string f, std::string n) : folder(std::move(f)), file(std::move(n)) {}
};
