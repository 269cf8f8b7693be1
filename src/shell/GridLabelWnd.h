#pragma once
// A picture window with up to eight short shadowed texts over a background, in two columns of
// four (the quick mission editor's team lists).
#include <string>

#include "shell/PictureWnd.h"
#include "ui/SkinBitmap.h"

class GridLabelWnd : public PictureWnd {
public:
    static constexpr size_t kMaxValue = 50;

    GridLabelWnd() = default;
    ~GridLabelWnd() override;

    // Creates the window, then reads "xStart", "yStart", "xStep" and "yStep" of the section;
    // false when the window was not made or a value is missing or does not start with a digit
    // (the window then stays).
    bool create(plat::ui::Handle parent, int left, int top, int right, int bottom, int id, const std::string& iniFile,
                const std::string& section);
    bool destroy() override;
    bool setBackground(const std::string& file);
    void drawLabels(const std::string* texts, int count);

    const plat::gfx2d::BitmapPtr& composed() const { return _composed; }
    int xStart() const { return _xStart; }
    int yStart() const { return _yStart; }
    int xStep() const { return _xStep; }
    int yStep() const { return _yStep; }
    // Where text i goes.
    plat::ui::Point labelPosition(int i) const;

protected:
    void paint() override;

private:
    int _xStart = 0, _yStart = 0, _xStep = 0, _yStep = 0;
    SkinBitmap _slice;
    plat::gfx2d::BitmapPtr _composed;
};
