/*
 * Announces a run of award records one after another in a popup over the shell window, which is
 * disabled meanwhile. The run starts in a movie phase, entered even when no movie plays. The idle
 * step update() ends that phase once playback is over, creates the two text fields and shows
 * record 0. After that OK and Close both lead through advance() to the next record, and past the
 * last one to close(). Without regular calls of update() no record appears, as advance() shows
 * none during the movie phase.
 */
#include "shell/AnnouncementDlg.h"

#include "platform/log.h"
#include "shell/RanksWnd.h"
#include "shell/RecordServices.h"
#include "shell/ShellServices.h"
#include "ui/PanelWnd.h"
#include "ui/SkinControl.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace g2 = plat::gfx2d;
namespace ui = plat::ui;

// The records are not copied: the array must outlive the dialog, since showRecord() reads from it
// at each step. A null array counts as zero records, so update() then closes the dialog instead of
// showing one.
AnnouncementDlg::AnnouncementDlg(const std::string& layoutFile, const std::string& section,
                                 const AnnouncementRecord* records, int count, ui::Handle shell)
    : _layoutFile(layoutFile), _section(section), _records(records), _count(records ? count : 0), _shell(shell) {
    if (_shell) ui::enable(_shell, false);
    ui::CreateParams p;
    p.title = "AnnouncementDlg";
    p.style = ui::WS_POPUP | ui::WS_VISIBLE | ui::WS_CLIPCHILDREN;
    p.parent = shell;
    // A window that cannot be made or laid out gives the shell back at once.
    if (!createWindow(p) || !init()) {
        plat::log::warning("debrief: the announcement dialog [%s] cannot be shown", section.c_str());
        close();
    }
}

AnnouncementDlg::~AnnouncementDlg() {
    // Playback was started on this window, so it is stopped before close() destroys the window.
    if (_moviePlaying) shellServices().stopMoviePlayback();
    close();
}

std::string AnnouncementDlg::picturePath(const std::string& resourceDir, const std::string& pictureFile) {
    std::string dir = resourceDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    const std::string path = dir + RanksWnd::pictureName(pictureFile, "Announcement.bmp");
    if (!pictureFile.empty() && isRegularFile(path)) return path;
    return shellServices().dataRoot() + "/bmp/Debrief/annMedal.bmp";
}

bool AnnouncementDlg::init() {
    if (!readIniPoint(_medalPoint, _layoutFile, _section, "PointMedal")) return false;
    if (!readIniRect(_movieRect, _layoutFile, _section, "MovieRect")) return false;
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    const std::string back = skin::readValue(_layoutFile, _section, "bmpBack", 260);
    if (!back.empty()) _background.load(BitmapCache::shared(), root + back);
    const int w = _background.width(), h = _background.height();
    ui::Rect over{0, 0, ui::screenSize().x, ui::screenSize().y};
    if (_shell) over = ui::getWindowRect(_shell);
    // The window takes the background's size and is centred over the shell, or over the screen
    // without one. A 400 x 300 background over a shell from 0,0 to 1024,768 lands at 312,234.
    ui::setPos(window(), nullptr, over.left + (over.width() - w) / 2, over.top + (over.height() - h) / 2, w, h,
               ui::SWP_NOZORDER);
    const std::string ok = skin::readValue(_layoutFile, _section, "OKButton", 260);
    const std::string cl = skin::readValue(_layoutFile, _section, "CloseButton", 260);
    if (!ok.empty()) _ok.create(window(), kOk, BitmapCache::shared(), root, _layoutFile, ok);
    if (!cl.empty()) _closeButton.create(window(), kClose, BitmapCache::shared(), root, _layoutFile, cl);
    _index = -1;
    // Set even when no movie follows, because update() shows the first record only from this
    // phase.
    _moviePhase = true;
    std::string movie;
    if (recordServices().getCampaignEndMovie(movie) && !movie.empty()) {
        const std::string path = root + "/Movies/" + movie;
        if (isRegularFile(path)) {
            s.playMenuMusic(6, 2000);
            s.startMoviePlayback(window(), _movieRect.left, _movieRect.top, _movieRect.right, _movieRect.bottom, path);
            _moviePlaying = true;
        }
    }
    return true;
}

void AnnouncementDlg::update() {
    if (!window() || !_moviePhase) return;
    ShellServices& s = shellServices();
    if (_moviePlaying && s.isMoviePlaying()) return;
    if (_index + 1 >= _count) {
        close();
        return;
    }
    const std::string root = s.dataRoot();
    const std::string t = skin::readValue(_layoutFile, _section, "EditCallsign", 260);
    const std::string m = skin::readValue(_layoutFile, _section, "EditText", 260);
    if (!t.empty()) _titleEdit.create(window(), kTitle, BitmapCache::shared(), root, _layoutFile, t);
    if (!m.empty()) _textEdit.create(window(), kText, BitmapCache::shared(), root, _layoutFile, m);
    _moviePhase = false;
    showRecord(++_index);
    if (_moviePlaying) {
        s.stopMoviePlayback();
        _moviePlaying = false;
        s.playMenuMusic(5, 2000);
    }
    paint();
}

void AnnouncementDlg::advance() {
    if (!window()) return;
    if (_moviePhase) {
        // Only the playback ends here. The phase and _moviePlaying stay set, so that update()
        // makes the change to the first record and to the other music.
        if (_moviePlaying) shellServices().stopMoviePlayback();
        return;
    }
    // With two records, update() takes _index from -1 to 0 and the first call here to 1; the next
    // call finds 2 < 2 false and closes.
    if (_index + 1 < _count) {
        showRecord(++_index);
        paint();
    } else {
        close();
    }
}

void AnnouncementDlg::showRecord(int i) {
    const AnnouncementRecord& r = _records[i];
    _title = r.texts[0] + " " + r.texts[2];
    _message = r.texts[4];
    if (_titleEdit.window()) ui::setWindowText(_titleEdit.window(), _title);
    if (_textEdit.window()) ui::setWindowText(_textEdit.window(), _message);
    _picturePath = picturePath(shellServices().resourceDir(), r.texts[5]);
    _picture.release();
    _picture.load(BitmapCache::shared(), _picturePath);
}

// Returns at once without a window, so the destructor can call it after update() or advance() has
// already closed the dialog. The shell may be gone by then, hence the isWindow test.
void AnnouncementDlg::close() {
    if (!window()) return;
    if (_shell && ui::isWindow(_shell)) ui::enable(_shell, true);
    _ok.destroy();
    _closeButton.destroy();
    _titleEdit.destroy();
    _textEdit.destroy();
    destroyWindow();
}

// Composes off screen and copies the result in one step, so no half-drawn picture is seen. During
// the movie phase no medal picture is loaded and the background stands alone.
void AnnouncementDlg::paint() {
    if (!window()) return;
    const ui::Rect c = ui::getClientRect(window());
    if (c.width() <= 0 || c.height() <= 0) return;
    auto mem = g2::createMemoryDC(c.width(), c.height());
    if (!mem) return;
    if (_background) drawSlice(*mem, _background, 0, 0, _background.width(), _background.height());
    if (_picture) drawSlice(*mem, _picture, _medalPoint.x, _medalPoint.y, _picture.width(), _picture.height());
    _frame = mem->selectedBitmap();
    if (auto dc = g2::getWindowDC(window())) dc->drawBitmap(0, 0, c.width(), c.height(), *_frame, 0, 0);
    ui::gdiChanged();
}

intptr_t AnnouncementDlg::onMessage(int message, intptr_t wParam, intptr_t lParam) {
    switch (message) {
    case int(ui::WM_ERASEBKGND): return 1;
    case int(ui::WM_PAINT): paint(); return 0;
    case int(skin::kButtonNotify): {
        const int id = lParam ? ui::getId(ui::Handle(lParam)) : 0;
        // The notification code is in the low 16 bits of wParam; lParam is the button's handle.
        if ((id == kOk || id == kClose) && int(uintptr_t(wParam) & 0xFFFF) == skin::kClicked) {
            advance();
            return 0;
        }
        return 1;
    }
    default: return defaultProc(message, wParam, lParam);
    }
}
