/*
 * Adds an introduction movie and a music theme to the mission list for the two historical
 * campaigns. The constructor picks the campaign's names, theme and movie by screen id, and
 * activate plays the movie on the first visit. After that _moviePlaying links the parts: the
 * buttons toggle it, and update notices when playback has ended and brings the theme back.
 */
#include "shell/ScreenCampaign.h"

#include "kernel/FileHelpers.h"
#include "platform/ini.h"
#include "shell/ShellConstants.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

bool CampaignMovie::start(ShellWnd& shell, PictureWnd& movieWnd, PictureWnd& pane, const std::string& layout,
                          const std::string& prefix, const std::string& moviePath) {
    // Checked before anything is touched, so a missing file leaves the pane and the music as they
    // were.
    if (!fileExists(moviePath)) return false;
    ShellServices& s = shellServices();
    s.playMenuMusic(6, 2000);
    ui::Rect r;
    readIniRect(r, layout, "General", "imageWndRect");
    movieWnd.create(static_cast<ui::Handle>(shell.hwnd()), r.left, r.top, r.right, r.bottom, ScreenCampaign::kMovieWndId);
    if (pane.window()) ui::show(pane.window(), ui::SW_HIDE);
    // The key is built from the campaign's prefix, for example "History1StartBmp"; without a value
    // the window gets no picture.
    const std::string start = skin::readValue(layout, "General", prefix + "StartBmp", 260);
    if (!start.empty()) movieWnd.setPicture(s.dataRoot() + start);
    ui::Rect m;
    readIniRect(m, layout, "General", "MovieRect");
    s.startMoviePlayback(movieWnd.window(), m.left, m.top, m.right, m.bottom, moviePath);
    return true;
}

// Playback ends before the window it draws in is destroyed, and only then does the hidden pane
// return.
void CampaignMovie::stop(PictureWnd& movieWnd, PictureWnd& pane) {
    shellServices().stopMoviePlayback();
    movieWnd.destroy();
    if (pane.window()) ui::show(pane.window(), ui::SW_SHOW);
}

ScreenCampaign::ScreenCampaign(ShellWnd& shell, int id) : ScreenMissionList(shell) {
    screenId = id;
    layoutPath = layoutFile("ScreenCampaign");
    const bool vietnam = id == 4;
    _itemPrefix = vietnam ? "History1" : "History2";
    _category = vietnam ? shellnames::HISTORICAL_VIETNAM : shellnames::HISTORICAL_GULF_WAR;
    _theme = vietnam ? 3 : 4;
    _moviePath = shellServices().dataRoot() + (vietnam ? "\\Movies\\viet_su.wve" : "\\Movies\\gulf_su.wve");
    shellServices().playMenuMusic(_theme, 2000);
}

ScreenCampaign::~ScreenCampaign() {
    shellServices().stopMoviePlayback();
    _movieWnd.destroy();
    _playMovieButton.destroy();
}

void ScreenCampaign::playIntroMovie() {
    // The result is kept as the state, so a missing movie file does not count as playing.
    _moviePlaying = CampaignMovie::start(shell, _movieWnd, _infoPane, layoutPath, _itemPrefix, _moviePath);
}

void ScreenCampaign::stopIntroMovie() {
    CampaignMovie::stop(_movieWnd, _infoPane);
    _moviePlaying = false;
}

bool ScreenCampaign::activate() {
    ShellServices& s = shellServices();
    if (!_playMovieButton.window())
        _playMovieButton.create(static_cast<ui::Handle>(shell.hwnd()), kPlayMovieId, BitmapCache::shared(),
                                s.dataRoot(), layoutPath, "HistoryPlayMovieButton");
    if (!ScreenMissionList::activate()) return false;
    const std::string settings = s.menuSettingsFile();
    // A missing key reads as 1, which makes the first visit play the movie; the 0 written below
    // stops it on later ones.
    if (plat::ini::getInt(_itemPrefix.c_str(), "PlayMovie", 1, settings.c_str()) != 0) {
        playIntroMovie();
        plat::ini::writeString(_itemPrefix.c_str(), "PlayMovie", "0", settings.c_str());
    }
    return true;
}

void ScreenCampaign::update() {
    if (_moviePlaying && !shellServices().isMoviePlaying()) {
        stopIntroMovie();
        shellServices().playMenuMusic(_theme, 2000);
    }
}

bool ScreenCampaign::onButton(int id, int code) {
    if (code == skin::kClicked) {
        if (id == kPlayMovieId) {
            if (_moviePlaying) stopIntroMovie();
            else playIntroMovie();
        } else if (id == kLoadButtonId && _moviePlaying) {
            // The movie is closed first, then the click still goes on to the base class, which
            // receives every notification.
            stopIntroMovie();
        }
    }
    return ScreenMissionBase::onButton(id, code);
}
