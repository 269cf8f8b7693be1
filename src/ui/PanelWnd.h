#pragma once
// The base of the pilot-record and debriefing panels: a hidden child window with a name (also
// its layout section) and a background picture; derived panels draw over it and reload their
// data on request.
#include <string>

#include "app/AppWindow.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"

class PanelWnd : public AppWindow {
public:
    PanelWnd() = default;
    ~PanelWnd() override;

    // The section's "bmp" (relative to the data folder) as the background; false when the
    // panel has a window already or creation fails.
    virtual bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile);
    virtual bool destroy();
    // The base draws the background with the name centred on it.
    virtual void paint(plat::gfx2d::DC& dc);
    virtual void refresh() {}

    const std::string& name() const { return _name; }
    const SkinBitmap& background() const { return _background; }
    int id() const { return _id; }

    // The shell's data folder, the prefix of the panels' pictures.
    static void setDataFolder(const std::string& folder);
    static const std::string& dataFolder();

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    std::string _name;
    SkinBitmap _background;
    int _id = 0;
};

// The path exists and is a regular file (not a folder).
bool isRegularFile(const std::string& path);
