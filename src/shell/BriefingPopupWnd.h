#pragma once
// The briefing beside the map: the shell's rich-text briefing window (450 x 350 at a
// rectangle's corner) whose links open their panes beside it. Destroying its window closes it
// and the panes it opened.
#include <string>

#include "shell/BriefWnd.h"

class BriefingPopupWnd : public BriefRtfWnd {
public:
    static constexpr int kWidth = BriefRtfWnd::kWidth, kHeight = BriefRtfWnd::kHeight;
    // False when it is open already or the briefing cannot be shown; the INI file is the layout
    // the panes its links open are read from.
    bool create(plat::ui::Handle shell, int flags, const std::string& iniFile, const std::string& briefingFile,
                const plat::ui::Rect& rect);
    void close();
};
