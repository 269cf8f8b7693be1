#pragma once
// The modeless dialog over the disabled shell that announces a promotion and medals, after the
// end movie of a completed campaign; it closes after the last announcement.
#include <string>

#include "app/AppWindow.h"
#include "debrief/CareerRecords.h"
#include "platform/video/gfx2d.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinButton.h"
#include "ui/SkinEdit.h"

using AnnouncementRecord = DebriefAward;

class AnnouncementDlg : public AppWindow {
public:
    static constexpr int kTitle = 100, kText = 101, kOk = 102, kClose = 103;
    AnnouncementDlg(const std::string& layoutFile, const std::string& section, const AnnouncementRecord* records,
                    int count, plat::ui::Handle shell);
    ~AnnouncementDlg() override;
    // The idle step: after the movie, the first record (or the end).
    void update();
    // OK or Close.
    void advance();
    void close();

    // "<base>Announcement.bmp" in the resource folder when it is a file, else the fallback.
    static std::string picturePath(const std::string& resourceDir, const std::string& pictureFile);
    bool alive() const { return window() != nullptr; }
    bool moviePhase() const { return _moviePhase; }
    int shown() const { return _index; }
    const std::string& title() const { return _title; }
    const std::string& message() const { return _message; }
    const std::string& picture() const { return _picturePath; }
    SkinEdit& titleEdit() { return _titleEdit; }
    const plat::gfx2d::BitmapPtr& lastFrame() const { return _frame; }

    intptr_t onMessage(int message, intptr_t wParam, intptr_t lParam) override;

private:
    bool init();
    void showRecord(int i);
    void paint();

    std::string _layoutFile, _section;
    const AnnouncementRecord* _records;
    int _count;
    plat::ui::Handle _shell;
    SkinBitmap _background, _picture;
    SkinButton _ok, _closeButton;
    SkinEdit _titleEdit, _textEdit;
    plat::ui::Point _medalPoint;
    plat::ui::Rect _movieRect;
    int _index = -1;
    bool _moviePhase = false;
    bool _moviePlaying = false;
    std::string _title, _message, _picturePath;
    plat::gfx2d::BitmapPtr _frame;
};
