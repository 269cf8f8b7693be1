#pragma once
// The base of every screen on which a mission is chosen: its mission set, the prefix of its
// layout sections, the shared Load button and the pictures shown when there is nothing to tell.
#include <string>

#include "shell/ScreenBase.h"
#include "ui/SkinButton.h"

class ScreenMissionBase : public ScreenBase {
public:
    static constexpr int kLoadButtonId = 201;

    explicit ScreenMissionBase(ShellWnd& shell);
    ~ScreenMissionBase() override;

    // A click of Load selects the mission; the shell still sees every button.
    bool onButton(int id, int code) override;
    bool isReturnTarget() override { return true; }
    virtual bool loadSelected() = 0;

    const std::string& category() const { return _category; }
    SkinButton& loadButton() { return _loadButton; }
    const std::string& noMissionInfoPicture() const { return _noMissionInfo; }
    const std::string& noCampaignInfoPicture() const { return _noCampaignInfo; }

protected:
    // The data root's "%s/DAT/<name>.ini".
    static std::string layoutFile(const char* name);
    // The data root followed by a layout value ("\Bmp\..."), empty for an empty value.
    static std::string dataFile(const std::string& value);
    // Reads "Back" + prefix + "Bmp" and "backPoint" of "General" and draws that overlay.
    void drawBackground();
    // The picture of a table's file name under the resource folder (".bmp" added); empty when
    // the name is empty or would leave the folder.
    static std::string resourcePicture(const std::string& fileName, const char* ext = ".bmp");

    std::string _category;
    std::string _itemPrefix;
    SkinButton _loadButton;
    std::string _noMissionInfo, _noCampaignInfo;
};
