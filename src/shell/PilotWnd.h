#pragma once
// The pilot panel: the current pilot's rank insignia, photo and score in a popup opened by a
// button that carries the rank and name.
#include <string>

#include "shell/PilotNameLabel.h"
#include "shell/PopupPanelWnd.h"

class ShellWnd;

class PilotWnd : public PopupPanelWnd {
public:
    bool create(ShellWnd& owner, const char* layoutFile, const char* section);
    // Redraws the panel's picture from the current pilot, starting from the pristine copy.
    int refresh();
    bool destroy();
    PilotNameLabel& nameLabel() { return _nameLabel; }
    // The panel's picture as last refreshed.
    const plat::gfx2d::BitmapPtr& picture() const { return _picture; }

protected:
    void paint(plat::gfx2d::DC& dc) override;

private:
    PilotNameLabel _nameLabel;
    std::string _layoutFile;
    std::string _section;
    // The background as loaded, and the panel's own picture drawn from it (the shared bitmap
    // of the cache is never drawn on).
    plat::gfx2d::BitmapPtr _pristine, _picture;
};
