#pragma once
// The painter of a skinned frame: for now its title, read from a layout file's section.
#include <string>

class SkinFrameUser {
public:
    // The section's "Title" of the layout file; false (title kept) when there is none.
    bool loadTitle(const std::string& layoutFile, const std::string& section);
    const std::string& title() const { return _title; }

private:
    std::string _title;
};
