#pragma once
// The future campaigns (6 "Future1", 7 "Future2"), played mission after mission: not started,
// failed or completed they offer Start and a picture of their state (the movie plays while not
// started); active they offer Load for the campaign's current mission.
#include <string>

#include "shell/MissionInfoWnd.h"
#include "shell/PictureWnd.h"
#include "shell/ScreenMissionBase.h"
#include "shell/ShellServices.h"

class ScreenCampaignFuture : public ScreenMissionBase {
public:
    static constexpr int kCampaignPaneId = 212, kMissionPaneId = 211, kStartId = 214, kPlayMovieId = 220;

    ScreenCampaignFuture(ShellWnd& shell, int id);
    ~ScreenCampaignFuture() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool loadSelected() override;

    MissionInfoWnd& campaignInfoPane() { return _campaignInfoPane; }
    MissionInfoWnd& missionInfoPane() { return _missionInfoPane; }
    SkinButton& startButton() { return _startButton; }
    SkinButton& playMovieButton() { return _playMovieButton; }
    bool moviePlaying() const { return _moviePlaying; }
    const std::string& moviePath() const { return _moviePath; }
    // The picture the mission pane was last asked to show.
    const std::string& missionPicture() const { return _missionPicture; }

    void playIntroMovie();
    void stopIntroMovie();

private:
    void showMission(const std::string& picture);

    MissionInfoWnd _campaignInfoPane, _missionInfoPane;
    SkinButton _startButton, _playMovieButton;
    PictureWnd _movieWnd;
    bool _moviePlaying = false;
    bool _reactivate = false;
    int _theme = 1;
    std::string _moviePath, _missionPicture;
};
