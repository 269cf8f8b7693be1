#pragma once
// The demo's closing pictures: the first until a click or key, then the second until the next
// one ends the program. It keeps the keyboard focus so keys reach it wherever the user clicked.
#include <string>

#include "shell/PictureWnd.h"
#include "ui/SkinBitmap.h"

class ExitWnd : public PictureWnd {
public:
    static constexpr uintptr_t kFocusTimer = 1;
    static constexpr uint32_t kFocusPeriodMs = 50;
    static constexpr size_t kMaxSecondPicture = 49;
    static constexpr uint32_t kEndProgramMessage = 1374;

    ExitWnd() = default;
    ~ExitWnd() override;

    bool create(plat::ui::Handle parent, const plat::ui::Rect& rect, int id, const std::string& iniFile,
                const std::string& section);
    bool destroy() override;
    bool setFirstPicture(const std::string& path);
    bool showingFirst() const { return _showingFirst; }
    const SkinBitmap& firstPicture() const { return _firstPicture; }
    const SkinBitmap& secondPicture() const { return _secondPicture; }
    // The second picture's layout value as read (at most 49 characters).
    const std::string& secondPictureName() const { return _secondName; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

protected:
    void paint() override;

private:
    void advance();

    SkinBitmap _firstPicture, _secondPicture;
    std::string _secondName;
    bool _showingFirst = true;
    bool _ended = false;
};
