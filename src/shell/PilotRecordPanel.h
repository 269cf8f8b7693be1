#pragma once
// The base of the pilot-record and debriefing panels: a PanelWnd that paints double-buffered
// (the background slice, then the panel's content, then one copy to the window), shows and hides
// as its screen asks, and reloads its records on refresh. Every text a paint draws is kept in the
// panel's draw log, the record of what the player was last shown.
#include <string>
#include <vector>

#include "platform/video/gfx2d.h"
#include "ui/PanelWnd.h"

class ScreenPilotRecords;

struct DrawnText {
    std::string text;
    plat::ui::Rect rect;
    plat::gfx2d::Colour colour = 0;
};

class PilotRecordPanel : public PanelWnd {
public:
    static constexpr plat::gfx2d::Colour kShadow = 0x141414, kWhite = 0xFFFFFF;

    PilotRecordPanel(std::string section, int id);
    ~PilotRecordPanel() override;
    bool create(plat::ui::Handle parent, const plat::ui::Rect& position, const std::string& iniFile) override;
    bool destroy() override;
    // Reloads the records (the screen asks after the current pilot changed).
    void refresh() final;
    virtual void reload() {}
    void show(bool on);
    bool visible() const;
    int refreshes() const { return _refreshes; }
    // The dossier keeps its screen to refresh the others after the pilot changed.
    void setScreen(ScreenPilotRecords* screen) { _screen = screen; }
    ScreenPilotRecords* screen() const { return _screen; }
    const std::string& section() const { return _name; }
    const std::string& layoutFile() const { return _layoutFile; }

    // Paints into a fresh picture the size of the background (the client area without one) and
    // copies it to the window; the picture stays for the tests and the goldens.
    void paintNow();
    const plat::gfx2d::BitmapPtr& lastFrame() const { return _frame; }
    const std::vector<DrawnText>& drawLog() const { return _drawLog; }
    // The first logged text drawn inside the rectangle's top-left corner, or null.
    const DrawnText* textAt(const plat::ui::Rect& r) const;
    bool drew(const std::string& text) const;

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    // Draws and logs a text; with a shadow it is drawn first in the dark shadow colour one unit
    // right and down.
    void text(plat::gfx2d::DC& dc, const std::string& s, plat::ui::Rect r, uint32_t flags, plat::gfx2d::Colour colour,
              bool shadow = false);
    // The shell's strings file.
    static std::string stringsFile();
    static std::string readString(const char* section, const char* key, size_t maxChars);

    std::string _layoutFile;

private:
    ScreenPilotRecords* _screen = nullptr;
    int _refreshes = 0;
    plat::gfx2d::BitmapPtr _frame;
    std::vector<DrawnText> _drawLog;
};

// Layout values a panel takes: coordinates within +-16384, sizes from 1 to 4096; others leave
// the panel (or the part of it) empty.
inline bool inLayoutRange(int v) { return v >= -16384 && v <= 16384; }
inline bool isLayoutSize(int v) { return v > 0 && v <= 4096; }
inline bool isLayoutPoint(const plat::ui::Point& p) { return inLayoutRange(p.x) && inLayoutRange(p.y); }
inline bool isLayoutRect(const plat::ui::Rect& r) {
    return inLayoutRange(r.left) && inLayoutRange(r.top) && inLayoutRange(r.right) && inLayoutRange(r.bottom);
}

// Draws the region of a bitmap at (x, y), leaving every point of the transparent colour
// unpainted (a mask combined with AND, the masked image with OR).
void drawTransparentBitmap(plat::gfx2d::DC& dc, int x, int y, int width, int height, const plat::gfx2d::Bitmap& bitmap,
                           int sourceX, int sourceY, plat::gfx2d::Colour transparent);

// "%d" and friends through the C locale.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
