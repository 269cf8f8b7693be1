/*
 * Supplies what the mission screens share: the Load button, created and destroyed with the screen,
 * and the path building for layouts, backgrounds and briefing pictures. A click of Load is passed
 * to the derived class through loadSelected().
 */
#include "shell/ScreenMissionBase.h"

#include "kernel/FileHelpers.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenMissionBase::ScreenMissionBase(ShellWnd& shell) : ScreenBase(shell) {
    ShellServices& s = shellServices();
    const std::string resource = s.resourceDir();
    _noMissionInfo = resource + "/Brief/NoMissionInfo.bmp";
    _noCampaignInfo = resource + "/Brief/NoCampaignInfo.bmp";
    _loadButton.create(static_cast<ui::Handle>(shell.hwnd()), kLoadButtonId, BitmapCache::shared(), s.dataRoot(),
                       layoutFile("Menu"), "LoadButton");
}

ScreenMissionBase::~ScreenMissionBase() { _loadButton.destroy(); }

std::string ScreenMissionBase::layoutFile(const char* name) {
    return shellServices().dataRoot() + "/DAT/" + name + ".ini";
}

std::string ScreenMissionBase::dataFile(const std::string& value) {
    return value.empty() ? std::string() : shellServices().dataRoot() + value;
}

std::string ScreenMissionBase::resourcePicture(const std::string& fileName, const char* ext) {
    // Table names are written "\Brief\Name": the leading separator joins them to the folder.
    size_t from = 0;
    while (from < fileName.size() && (fileName[from] == '\\' || fileName[from] == '/')) ++from;
    // A name made only of separators counts as empty, so the extension is never joined to nothing.
    if (from == fileName.size()) return {};
    // "\Brief\Name" arrives here as "Brief\Name.bmp", relative to the resource folder.
    return resolveUnder(shellServices().resourceDir(), fileName.substr(from) + ext);
}

// Uses layoutPath and _itemPrefix, which this class's constructor does not set, so a derived
// screen must set them first. An empty prefix reads the key "BackBmp".
void ScreenMissionBase::drawBackground() {
    const std::string back = skin::readValue(layoutPath, "General", "Back" + _itemPrefix + "Bmp", 260);
    ui::Point at;
    readIniPoint(at, layoutPath, "General", "backPoint");
    const std::string file = dataFile(back);
    shell.drawOverlay(at.x, at.y, file.empty() ? nullptr : file.c_str());
}

bool ScreenMissionBase::onButton(int id, int code) {
    if (id == kLoadButtonId && code == skin::kClicked) loadSelected();
    return true;
}
