#include "ui/SkinFrameUser.h"

#include "platform/ini.h"

bool SkinFrameUser::loadTitle(const std::string& layoutFile, const std::string& section) {
    char text[256] = {};
    plat::ini::getString(section.c_str(), "Title", "", text, sizeof text, layoutFile.c_str());
    if (!text[0]) return false;
    _title = text;
    return true;
}
