/*
 * Shows a future campaign according to the state the shell services report. State 1 is a running
 * campaign, with its current mission, the Load button and the resources dialog; other states show
 * a result or opening picture and the Start button. activate builds the whole face and can run
 * again on the same screen, which update uses after a start. The introduction movie shares its
 * start and stop code with the historical campaigns.
 */
#include "shell/ScreenCampaignFuture.h"

#include "gamedb/ScenarioManager.h"
#include "kernel/FileHelpers.h"
#include "shell/ScreenCampaign.h"
#include "shell/ScreenMissionList.h"
#include "shell/ShellConstants.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

ScreenCampaignFuture::ScreenCampaignFuture(ShellWnd& shell, int id) : ScreenMissionBase(shell) {
    screenId = id;
    layoutPath = layoutFile("ScreenCampaign");
    // Any id other than 6 gets the Grand Canyon set.
    const bool germany = id == 6;
    _itemPrefix = germany ? "Future1" : "Future2";
    _category = germany ? shellnames::FUTURE_GERMANY : shellnames::FUTURE_GRAND_CANYON;
    _theme = germany ? 1 : 2;
    _moviePath = shellServices().dataRoot() + (germany ? "\\Movies\\ger_su.wve" : "\\Movies\\grand_su.wve");
}

ScreenCampaignFuture::~ScreenCampaignFuture() {
    // Playback is stopped before its window goes away.
    shellServices().stopMoviePlayback();
    _movieWnd.destroy();
    _startButton.destroy();
    _playMovieButton.destroy();
    _missionInfoPane.destroy();
    _campaignInfoPane.destroy();
}

void ScreenCampaignFuture::playIntroMovie() {
    _moviePlaying = CampaignMovie::start(shell, _movieWnd, _missionInfoPane, layoutPath, _itemPrefix, _moviePath);
}

void ScreenCampaignFuture::stopIntroMovie() {
    CampaignMovie::stop(_movieWnd, _missionInfoPane);
    _moviePlaying = false;
}

void ScreenCampaignFuture::showMission(const std::string& picture) {
    _missionPicture = picture;
    _missionInfoPane.showInfo(picture);
}

bool ScreenCampaignFuture::activate() {
    ShellServices& s = shellServices();
    BitmapCache* cache = BitmapCache::shared();
    const std::string root = s.dataRoot();
    const ui::Handle parent = static_cast<ui::Handle>(shell.hwnd());
    // A client in a multiplayer session can neither start the campaign nor load its mission; both
    // buttons below are locked with this flag.
    const bool client = s.isMultiplayer() && !s.isMultiplayerHost();
    ShellCampaignInfo info;
    s.getCampaignInfo(_category, info);
    // The controls are created only if they have no window yet, because activate may run more than
    // once.
    if (!_playMovieButton.window())
        _playMovieButton.create(parent, kPlayMovieId, cache, root, layoutPath, "FuturePlayMovieButton");
    if (!_campaignInfoPane.window()) {
        ui::Rect r;
        readIniRect(r, layoutPath, "General", "infoWndRect");
        _campaignInfoPane.create(parent, r.left, r.top, r.right, r.bottom, kCampaignPaneId, layoutPath, "CampaignInfo");
    }
    if (!_missionInfoPane.window()) {
        ui::Rect r;
        readIniRect(r, layoutPath, "General", "imageWndRect");
        _missionInfoPane.create(parent, r.left, r.top, r.right, r.bottom, kMissionPaneId, layoutPath, "MissionInfo");
    }
    if (info.state == 1) {
        _startButton.destroy();
        // For this button true means locked: it stays so until the current mission has been found
        // and checked below.
        _loadButton.enable(true);
        if (_loadButton.window()) ui::show(_loadButton.window(), ui::SW_SHOW);
    } else {
        if (!_startButton.window()) _startButton.create(parent, kStartId, cache, root, layoutPath, "StartButton");
        _startButton.enable(client);
        if (_loadButton.window()) ui::show(_loadButton.window(), ui::SW_HIDE);
    }
    drawBackground();
    const std::string campaignPicture = skin::readValue(layoutPath, "General", "CampaignInfo" + _itemPrefix + "Bmp", 260);
    const std::string briefing = resourcePicture(info.briefingFile, ".tx1");
    // The text is optional: an empty briefing path is passed as null.
    _campaignInfoPane.showInfo(dataFile(campaignPicture), briefing.empty() ? nullptr : briefing.c_str());
    if (info.state == 1) {
        const std::vector<MissionListRow> rows = ScreenMissionList::fetchRows(_category);
        // Points into rows, so it may be used only inside this block. If a name occurs twice, the
        // later row wins.
        const MissionListRow* found = nullptr;
        for (const MissionListRow& r : rows)
            if (r.name == info.currentMission) found = &r;
        if (found) {
            const std::string picture = resourcePicture(found->briefSummaryFile);
            showMission(!picture.empty() && fileExists(picture) ? picture : _noMissionInfo);
            // Locked if one reason holds: the player is a client, the resources do not suffice for
            // the mission, or the mission is not available.
            _loadButton.enable(client || !s.hasMinimumResources(info.currentMission) || !found->available);
        } else {
            showMission(_noMissionInfo);
            _loadButton.enable(true);
        }
    } else {
        static const char* const kState[4] = {"End", "", "Failed", "Passed"};
        // Keeps the index inside the table: 5 becomes 3, "Passed". State 1 has its own branch
        // above, so the empty entry is not used. With "Future1" and state 2 the key is
        // "Future1FailedBmp".
        const int state = std::clamp(info.state, 0, 3);
        const std::string v = skin::readValue(layoutPath, "General", _itemPrefix + kState[state] + "Bmp", 260);
        showMission(dataFile(v));
    }
    // State 0 opens with the movie, and a movie already running is not restarted. In the other
    // states it gives way to the campaign's theme.
    if (info.state == 0) {
        if (!_moviePlaying) playIntroMovie();
    } else {
        if (_moviePlaying) stopIntroMovie();
        _moviePlaying = false;
        s.playMenuMusic(_theme, 2000);
    }
    if (info.state == 1) shell.updateResourcesDialog(true, &_category);
    return true;
}

void ScreenCampaignFuture::update() {
    // The flag is cleared before activate runs, so one start rebuilds the screen once. This comes
    // before the movie check because activate may itself start or stop the movie.
    if (_reactivate) {
        _reactivate = false;
        activate();
    }
    if (_moviePlaying && !shellServices().isMoviePlaying()) {
        stopIntroMovie();
        shellServices().playMenuMusic(_theme, 2000);
    }
}

bool ScreenCampaignFuture::onButton(int id, int code) {
    if (code == skin::kClicked) {
        if (id == kStartId) {
            shellServices().startCampaign(_category);
            // The Start button goes with the new face: not from inside its own click.
            _reactivate = true;
        } else if (id == kPlayMovieId) {
            if (_moviePlaying) stopIntroMovie();
            else playIntroMovie();
        } else if (id == kLoadButtonId && _moviePlaying) {
            // Closes the movie before the base class handles the Load click.
            stopIntroMovie();
        }
    }
    return ScreenMissionBase::onButton(id, code);
}

// There is no list to select from: the mission is the campaign's current one, asked for again at
// the click instead of being remembered from activate. The result is true whatever the status
// check does.
bool ScreenCampaignFuture::loadSelected() {
    ShellCampaignInfo info;
    shellServices().getCampaignInfo(_category, info);
    shellServices().checkMissionStatus(info.currentMission);
    return true;
}
