#pragma once
// The main menu: twelve menu buttons handing their commands to the navigation bar, the check
// button that opens the shell on this menu, and a picture window showing the hovered button's
// picture or the pilot's statistics drawn on one of four backgrounds, one per visit.
#include <array>
#include <string>
#include <vector>

#include "shell/PictureWnd.h"
#include "shell/ScreenBase.h"
#include "shell/ShellServices.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"

class ScreenMain : public ScreenBase {
public:
    static constexpr int kButtons = 12, kFirstButtonId = 101, kShowButtonId = 100, kImageId = 211;
    static constexpr size_t kMaxPlayerMode = 79, kMaxImage = 259;

    explicit ScreenMain(ShellWnd& shell);
    ~ScreenMain() override;

    void update() override;
    bool onButton(int id, int code) override;
    bool isReturnTarget() override { return true; }

    PictureWnd& imageWnd() { return _imageWnd; }
    SkinButton& menuButton(int i) { return _menuButtons[size_t(i)]; }
    SkinButton& showButton() { return _showButton; }
    const SkinBitmap& buttonImage(int i) const { return _buttonImages[size_t(i)]; }
    const plat::gfx2d::BitmapPtr& statisticsPicture() const { return _statistics; }
    bool imageChanged() const { return _imageChanged; }
    // The layout drawn (1 to 4, 0 none), its picture's file and the texts drawn in order.
    int layout() const { return _layout; }
    const std::string& statisticsFile() const { return _statisticsFile; }
    const std::vector<std::string>& drawnTexts() const { return _drawn; }

    // "%d:%d" of whole hours and the minutes left.
    static std::string flightTime(int seconds);
    // Today as "<month> <day> <year>".
    static std::string today();

private:
    void buildStatistics();
    void drawValue(plat::gfx2d::DC& dc, const char* rect, const std::string& text, int dx, int dy);

    std::array<SkinButton, kButtons> _menuButtons;
    SkinButton _showButton;
    PictureWnd _imageWnd;
    std::array<SkinBitmap, kButtons> _buttonImages;
    std::array<plat::gfx2d::BitmapPtr, kButtons> _buttonCopies;
    SkinBitmap _statisticsSlice;
    plat::gfx2d::BitmapPtr _statistics;
    bool _imageChanged = false;
    int _layout = 0;
    std::string _statisticsFile;
    std::vector<std::string> _drawn;
};
