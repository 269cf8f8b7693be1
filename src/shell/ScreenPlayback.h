#pragma once
// Screen 25: plays a recording inside the shell, forward or back at 0.25 to 4 times, paused,
// sought by event or slider, seen from any entity, and saved under the mission's folder. Two
// pages: the playback page (the 3D view, the events list, the video controls) and the map
// page (the mission map this screen derives from).
#include <memory>
#include <string>
#include <vector>

#include "multiplayer/MissionRecorder.h"
#include "shell/EventItem.h"
#include "shell/EventsListBox.h"
#include "shell/PlaybackViewWnd.h"
#include "shell/ScreenTSD.h"
#include "shell/VideoControlWindow.h"
#include "ui/SkinButton.h"
#include "ui/SkinSlider.h"

class ScreenPlayback : public ScreenTSD {
public:
    enum Id {
        kPlaybackTab = 901, kFilterTab = 902, kEventsList = 904, kScrollDown = 905, kScrollUp = 906, kLoad = 908,
        kSave = 909, kPlayReverse = 911, kPlay = 912, kPause = 913, kVideoRecord = 914, kSlider = 915,
        kFastReverse = 916, kSlowReverse = 917, kFastDirect = 918, kSlowDirect = 919, kVisit = 920,
        kVisitCockpit = 921, kVisitPlayer = 922, kFullScreen = 923, kFirstFormation = 1400,
    };
    static constexpr int kPlaybackPage = 25, kMapPage = 19;
    // "The mission could not be loaded.", with the reason under it.
    static constexpr int kNotPlayableBox = 10;

    ScreenPlayback(ShellWnd& shell, const std::string& recording = std::string());
    ~ScreenPlayback() override;

    bool activate() override;
    void update() override;
    bool onButton(int id, int code) override;
    bool onListSelect(int id, int code) override;
    bool onSlider(int id, int code, int position) override;
    bool isReturnTarget() override { return true; }

    // The shell's calls on the simulation's notifications.
    void onMissionReady();
    void showPlayState(int state);
    void resetVideoButtons();

    // The video controls and the views.
    void createVideoControls();
    void showVideoControls(bool show);
    void createPlaybackFormationButtons();
    void destroyFormationButtons();
    void destroyLayerButtons();
    void destroyToolButtons();
    void teardownMapView();
    void toggleView();
    void updateEventScrollButtons();
    void syncEventList(double time);
    // False, said on the console, in the log and in a box, when the file does not open as a
    // recording or its mission cannot be flown.
    bool loadRecording(const std::string& path);
    bool stopPlayback();

    // Registers a recorder folder in "RecordsTree.ini" under [Recorder] unless it is there.
    static void registerRecordFolder(const std::string& treeFile, const std::string& folder);
    // The folder of a mission's recordings: one file-name component, safe as an INI name.
    static std::string recordFolderName(const std::string& missionEntryName);

    // For the shell's tests and the walk.
    int page() const { return _page; }
    bool fullScreen() const { return _fullScreen; }
    bool loaded() const { return _loaded; }
    bool forward() const { return _forward; }
    float speed() const { return _speed; }
    double length() const { return _length; }
    const std::string& currentFile() const { return _currentFile; }
    SkinButton* button(int id);
    SkinSlider& slider() { return _slider; }
    EventsListBox& eventsList() { return _eventsList; }
    VideoControlWindow& videoControl() { return _videoControl; }
    PlaybackViewWnd& viewWnd() { return _viewWnd; }
    const std::vector<RecordingEvent>& events() const { return _events; }

private:
    void buildPlaybackPage();
    void hidePlaybackPage();
    void buildMapPage();
    void fillRows();
    void freeRows();
    void closeLoaded();
    void onSave();
    void onLoad();
    void sayNotPlayable(const std::string& path, const std::string& reason);
    void fastPressed(bool fast, int code);
    SkinButton& fastButton() { return _forward ? _fastDirect : _fastReverse; }
    SkinButton& slowButton() { return _forward ? _slowDirect : _slowReverse; }
    std::string iniFile() const { return layoutPath; }
    const char* overlaySpec(const char* key);

    int _page = kPlaybackPage;
    plat::ui::Point _backPoint;
    bool _fullScreen = false;
    plat::ui::Rect _playbackWndRect;
    PlaybackViewWnd _viewWnd;
    SkinButton _playbackTab, _filterTab, _visit, _visitCockpit, _visitPlayer, _fullScreenButton;
    EventsListBox _eventsList;
    EventItem _itemLook;
    std::vector<std::unique_ptr<EventItem>> _items;
    int _selectedEvent = 0;
    int _lastShownEvent = -1;
    std::vector<RecordingEvent> _events;
    SkinButton _scrollDown, _scrollUp;
    VideoControlWindow _videoControl;
    SkinButton _loadButton, _saveButton, _playReverse, _play, _pause, _videoRecord, _fastReverse, _slowReverse,
        _fastDirect, _slowDirect;
    SkinSlider _slider;
    bool _dragging = false;
    bool _firstMapEntry = true;
    SkinButton _formation[4];
    bool _loaded = false;
    bool _forward = true;
    bool _loop = false;
    bool _reopening = false;
    float _speed = 0.0f;
    double _length = 0.0;
    std::string _currentFile;
    bool _tabGuard = true;
    std::string _overlay;
};
