#pragma once
// The historical campaigns (4 "History1", 5 "History2"): mission lists like the single
// missions, with the campaign's introduction movie over the pane on the first visit (and on
// its button) and the campaign's music.
#include <string>

#include "shell/PictureWnd.h"
#include "shell/ScreenMissionList.h"

class ScreenCampaign : public ScreenMissionList {
public:
    static constexpr int kPlayMovieId = 219, kMovieWndId = 1;

    ScreenCampaign(ShellWnd& shell, int id);
    ~ScreenCampaign() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;

    bool moviePlaying() const { return _moviePlaying; }
    PictureWnd& movieWnd() { return _movieWnd; }
    SkinButton& playMovieButton() { return _playMovieButton; }
    const std::string& moviePath() const { return _moviePath; }

    void playIntroMovie();
    void stopIntroMovie();

private:
    SkinButton _playMovieButton;
    PictureWnd _movieWnd;
    bool _moviePlaying = false;
    int _theme = 3;
    std::string _moviePath;
};

// The introduction movie of a campaign screen in its window at "MovieRect", over the picture
// prefix + "StartBmp"; shared by the two campaign kinds.
struct CampaignMovie {
    static bool start(ShellWnd& shell, PictureWnd& movieWnd, PictureWnd& pane, const std::string& layout,
                      const std::string& prefix, const std::string& moviePath);
    static void stop(PictureWnd& movieWnd, PictureWnd& pane);
};
