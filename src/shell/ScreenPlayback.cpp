/*
 * Takes a recording from file to moving picture and turns button, list and slider notices into
 * orders for the shell services. loadRecording opens the file and selects its mission. The load is
 * finished later by onMissionReady, which fills the events list, makes the slider and turns the
 * controls on. After that update() draws the current page on each pass and keeps the slider and
 * list in step with the simulation time. The page builders work from the shared state _page,
 * _fullScreen, _loaded, _speed and _forward, so those must be set before a page is built or torn
 * down.
 */
#include "shell/ScreenPlayback.h"

#include <algorithm>
#include <cmath>

#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/log.h"
#include "platform/video/cursor.h"
#include "platform/video/filechooser.h"
#include "shell/ShellServices.h"
#include "shell/ShellWnd.h"
#include "ui/SkinNotify.h"
#include "ui/SkinValues.h"

namespace ui = plat::ui;

namespace {

// Label and pattern pairs are split by a bar, and a double bar ends the list.
constexpr const char* kFilter = "Recorded Files (*.rec)|*.rec||";
// A page of the events list.
constexpr int kPageRows = 3;
// Folders listed in the records tree beyond this are not read.
constexpr int kMaxTreeFolders = 1024;

// A SkinButton's enable takes the opposite of what it says: true turns the button off and false
// turns it on. The direct enable calls on buttons below read the same way, while ui::enable on a
// window takes true for on.
void disable(SkinButton& b, bool off) { b.enable(off); }

}  // namespace

// The order matters: the tabs and visit buttons must exist before buildPlaybackPage sets their
// state, and the video controls must exist before loadRecording changes them. A recording given
// here is therefore opened last, and if it fails the screen still stands, ready for another file.
ScreenPlayback::ScreenPlayback(ShellWnd& shell, const std::string& recording) : ScreenTSD(shell, 25) {
    ShellServices& s = shellServices();
    layoutPath = s.dataRoot() + "/DAT/ScreenPlayback.ini";
    const std::string sim = s.programDir() + "/sim.ibx";
    _loop = int32_t(plat::ini::getInt("RAP", "loop", 0, sim.c_str())) == 1;
    readIniPoint(_backPoint, layoutPath, "ScreenPlayback", "backPoint");
    _tabGuard = _firstMapEntry = true;
    teardownMapView();
    const std::string root = s.dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    _playbackTab.create(w, kPlaybackTab, cache, root, layoutPath, "PlaybackTabButton");
    _filterTab.create(w, kFilterTab, cache, root, layoutPath, "FilterTabButton");
    _visit.create(w, kVisit, cache, root, layoutPath, "VisitButton");
    _visitCockpit.create(w, kVisitCockpit, cache, root, layoutPath, "VisitCockpitButton");
    _visitPlayer.create(w, kVisitPlayer, cache, root, layoutPath, "VisitPlayerButton");
    _fullScreenButton.create(w, kFullScreen, cache, root, layoutPath, "FullScreenButton");
    // Off until there is something to visit or show: onMissionReady turns on the player and full
    // screen buttons, and update() turns on the other two once an object is selected.
    for (SkinButton* b : {&_visit, &_visitCockpit, &_visitPlayer, &_fullScreenButton}) disable(*b, true);
    buildPlaybackPage();
    _dragging = false;
    createVideoControls();
    passPlayerSwitchText();
    if (!recording.empty()) loadRecording(recording);
}

// Rows go first because the list only borrows them. The recorder is stopped before the windows
// close, and the video buttons are destroyed before the panel that is their parent window.
ScreenPlayback::~ScreenPlayback() {
    freeRows();
    _events.clear();
    shellServices().stopMissionRecorder();
    _eventsList.destroy();
    _slider.destroy();
    for (SkinButton* b : {&_loadButton, &_saveButton, &_playReverse, &_play, &_pause, &_videoRecord, &_fastReverse,
                          &_slowReverse, &_fastDirect, &_slowDirect, &_scrollDown, &_scrollUp, &_playbackTab,
                          &_filterTab, &_visit, &_visitCockpit, &_visitPlayer, &_fullScreenButton})
        b->destroy();
    for (SkinButton& b : _formation) b.destroy();
    _videoControl.destroy();
    _viewWnd.close();
}

// Finds a button by its control id, or gives null when the id belongs to no button, as with the
// events list and the slider. The formation buttons take four ids in a row, so 1402 gives
// _formation[2].
SkinButton* ScreenPlayback::button(int id) {
    switch (id) {
    case kPlaybackTab: return &_playbackTab;
    case kFilterTab: return &_filterTab;
    case kScrollDown: return &_scrollDown;
    case kScrollUp: return &_scrollUp;
    case kLoad: return &_loadButton;
    case kSave: return &_saveButton;
    case kPlayReverse: return &_playReverse;
    case kPlay: return &_play;
    case kPause: return &_pause;
    case kVideoRecord: return &_videoRecord;
    case kFastReverse: return &_fastReverse;
    case kSlowReverse: return &_slowReverse;
    case kFastDirect: return &_fastDirect;
    case kSlowDirect: return &_slowDirect;
    case kVisit: return &_visit;
    case kVisitCockpit: return &_visitCockpit;
    case kVisitPlayer: return &_visitPlayer;
    case kFullScreen: return &_fullScreenButton;
    default:
        if (id >= kFirstFormation && id < kFirstFormation + 4) return &_formation[id - kFirstFormation];
        return nullptr;
    }
}

// The pointer returned looks into _overlay, so it holds only until the next call. Null means the
// layout has no value under the key.
const char* ScreenPlayback::overlaySpec(const char* key) {
    const std::string v = skin::readValue(layoutPath, "ScreenPlayback", key, 260);
    if (v.empty()) return nullptr;
    _overlay = shellServices().dataRoot() + v;
    return _overlay.c_str();
}

bool ScreenPlayback::activate() {
    destroyReplayButtons();
    resetMapView();
    return true;
}

// --- Pages --------------------------------------------------------------------------------------

void ScreenPlayback::fillRows() {
    freeRows();
    _items.reserve(_events.size());
    _eventsList.removeAll();
    _eventsList.reserve(int(_events.size()));
    for (const RecordingEvent& e : _events) {
        auto row = std::make_unique<EventItem>();
        // Each row starts from the look that buildPlaybackPage read once from the layout, so that
        // must have been loaded first.
        row->assign(_itemLook);
        row->text = EventItem::formatTime(e.time);
        row->description = e.text;
        // The list gets a bare pointer while _items keeps ownership. The row lives on the heap, so
        // moving its unique_ptr into the vector leaves the address good.
        _eventsList.addItem(row.get());
        _items.push_back(std::move(row));
    }
}

// The list is emptied before the rows are deleted; the other way round it would hold pointers to
// dead rows.
void ScreenPlayback::freeRows() {
    _eventsList.removeAll();
    _items.clear();
}

// Builds the page from the current state, so it serves the first showing, the return from the map
// or full screen, and the closing of a recording. With _loaded false it leaves the map tab and the
// scroll buttons off.
void ScreenPlayback::buildPlaybackPage() {
    ShellServices& s = shellServices();
    const std::string root = s.dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    const ui::Handle w = shell.window();
    readIniRect(_playbackWndRect, layoutPath, "ScreenPlayback", "PlaybackWndRect");
    _scrollUp.create(w, kScrollUp, cache, root, layoutPath, "EventScrollUpButton");
    _scrollDown.create(w, kScrollDown, cache, root, layoutPath, "EventScrollDownButton");
    // While _tabGuard is false, onButton ignores a checked tab. Without this, setting the check
    // from code could call toggleView and switch pages in the middle of the build.
    _tabGuard = false;
    _playbackTab.enable(true);
    _playbackTab.setCheck(1, true);
    _tabGuard = true;
    for (SkinButton* b : {&briefButton, &mapNavigatorButton, &mapSwitchButton}) b->enable(true);
    _itemLook.clear();
    _itemLook.load(cache, root, layoutPath, "EventItem");
    freeRows();
    _eventsList.create(w, kEventsList, cache, root, layoutPath, "EventsListBox");
    if (_loaded) {
        _tabGuard = false;
        _filterTab.enable(false);
        _filterTab.setCheck(0, true);
        _tabGuard = true;
        _visitPlayer.enable(false);
        _fullScreenButton.enable(false);
        if (!_fullScreen) _viewWnd.create(w, _playbackWndRect);
        const ui::Rect c = _viewWnd.clientRect();
        // The renderer must draw at the size of the view inside the page, since full screen sets
        // it to the whole client area.
        s.setRenderScreenSize(c.width(), c.height());
        if (!_events.empty()) {
            _eventsList.setRedraw(false);
            fillRows();
            if (_speed == 0.0f) {
                // Shown again, not chosen again: no seek.
                const ui::Handle notify = _eventsList.setNotifyWnd(nullptr);
                _eventsList.setCurSel(_selectedEvent);
                _eventsList.setNotifyWnd(notify);
                // Puts the selected event in the middle of the three visible rows: selecting row 5
                // makes row 4 the top one.
                if (_selectedEvent >= 2) _eventsList.setTopIndex(_selectedEvent - 1);
                updateEventScrollButtons();
            }
            _eventsList.setRedraw(true);
        }
        // Only the speed buttons of the other direction are turned off here; those of the current
        // direction keep their state.
        if (_forward) _fastReverse.enable(true), _slowReverse.enable(true);
        else _fastDirect.enable(true), _slowDirect.enable(true);
    } else {
        // With nothing loaded there is no map to switch to and nothing to scroll.
        _filterTab.enable(true);
        _scrollUp.enable(true);
        _scrollDown.enable(true);
    }
    shell.drawOverlay(_backPoint.x, _backPoint.y, overlaySpec("PlaybackBckgBmp"));
    createPlaybackFormationButtons();
}

// Takes down the playback page, either for the map or for full screen. In full screen the view
// window is left open, because update() goes on drawing through it.
void ScreenPlayback::hidePlaybackPage() {
    if (_fullScreen) {
        _filterTab.enable(true);
        _visitPlayer.enable(true);
    } else {
        _viewWnd.close();
    }
    freeRows();
    _eventsList.destroy();
    _scrollUp.destroy();
    _scrollDown.destroy();
    destroyFormationButtons();
}

// Expects _page to be kMapPage already, because createPlaybackFormationButtons picks the map's own
// set by it.
void ScreenPlayback::buildMapPage() {
    ui::Rect rect;
    readIniRect(rect, layoutPath, "ScreenPlayback", "MapWndRect");
    createMapWindow(rect, mapSwitchButton.isChecked());
    _tabGuard = false;
    _playbackTab.enable(false);
    _playbackTab.setCheck(0, true);
    _filterTab.enable(true);
    _filterTab.setCheck(1, true);
    mapNavigatorButton.enable(false);
    mapSwitchButton.enable(false);
    _tabGuard = true;
    mapNavigatorButton.setCheck(0, true);
    // Only the first visit sets the switch button and shows the map. Later visits keep what the
    // user chose, which createMapWindow gets from the button's check state.
    if (_firstMapEntry) {
        mapSwitchButton.setCheck(1, true);
        if (mapWindow()) ui::show(mapWindow(), ui::SW_SHOW);
        _firstMapEntry = false;
    }
    _fullScreenButton.enable(true);
    buildMapPageParts();
    createPlaybackFormationButtons();
    shell.drawOverlay(_backPoint.x, _backPoint.y, overlaySpec("TSDBckgBmp"));
    passPlayerSwitchText();
}

// The buttons are children of the panel but report to the shell window. All but Load start off,
// since Load is the only one that makes sense without a recording.
void ScreenPlayback::createVideoControls() {
    const std::string root = shellServices().dataRoot();
    BitmapCache* cache = BitmapCache::shared();
    _videoControl.create(shell.window(), cache, root, layoutPath, "VideoControlWindow");
    const ui::Handle parent = _videoControl.window();
    struct B {
        SkinButton& button;
        int id;
        const char* section;
    } buttons[] = {{_loadButton, kLoad, "LoadButton"},
                   {_saveButton, kSave, "SaveButton"},
                   {_playReverse, kPlayReverse, "PlayReverseButton"},
                   {_pause, kPause, "PauseButton"},
                   {_play, kPlay, "PlayButton"},
                   {_videoRecord, kVideoRecord, "VideoRecordButton"},
                   {_fastReverse, kFastReverse, "FastReverseButton"},
                   {_slowReverse, kSlowReverse, "SlowReverseButton"},
                   {_fastDirect, kFastDirect, "FastDirectButton"},
                   {_slowDirect, kSlowDirect, "SlowDirectButton"}};
    for (B& b : buttons) {
        // Without a panel window the buttons are not created, yet their notify window and state
        // are still set.
        if (parent) b.button.create(parent, b.id, cache, root, layoutPath, b.section);
        b.button.setNotifyWnd(shell.window());
        if (b.id != kLoad) b.button.enable(true);
    }
}

void ScreenPlayback::showVideoControls(bool show) {
    const int cmd = show ? ui::SW_SHOW : ui::SW_HIDE;
    if (_videoControl.window()) ui::show(_videoControl.window(), cmd);
    for (SkinButton* b : {&_loadButton, &_saveButton, &_playReverse, &_pause, &_play, &_videoRecord, &_fastReverse,
                          &_slowReverse, &_fastDirect, &_slowDirect})
        if (b->window()) ui::show(b->window(), cmd);
}

// Here _page names the page being shown: the map uses the inherited buttons, and the playback page
// its own four, which start off.
void ScreenPlayback::createPlaybackFormationButtons() {
    if (_page == kMapPage) return createFormationButtons();
    static const char* const sections[] = {"AFormationButton", "BFormationButton", "CFormationButton",
                                           "DFormationButton"};
    const std::string root = shellServices().dataRoot();
    for (int i = 0; i < 4; ++i) {
        // Destroyed first, so that building the page again does not create a second button over a
        // live one.
        _formation[i].destroy();
        _formation[i].create(shell.window(), kFirstFormation + i, BitmapCache::shared(), root, layoutPath, sections[i]);
        _formation[i].enable(true);
    }
}

// Here _page names the page being entered, not the one being left. toggleView changes it first, so
// kMapPage means the playback page is going and its own buttons must be destroyed, while
// kPlaybackPage means the map's must go. Setting _page after the teardown would remove the wrong
// set.
void ScreenPlayback::destroyFormationButtons() {
    if (_page == kMapPage) {
        for (SkinButton& b : _formation) b.destroy();
    } else {
        destroyMapFormationButtons();
    }
}

void ScreenPlayback::destroyLayerButtons() { destroyMapLayerButtons(); }
void ScreenPlayback::destroyToolButtons() { destroyMapToolButtons(); }

void ScreenPlayback::teardownMapView() {
    destroyMapWindow();
    destroyFormationButtons();
    destroyLayerButtons();
    destroyToolButtons();
}

// Goes from the map to the playback page, from full screen back to the playback page, and from the
// playback page to the map. The last step needs a loaded recording; without one the page stays as
// it is.
void ScreenPlayback::toggleView() {
    if (_page == kMapPage) {
        // Set before the teardown because destroyFormationButtons chooses what to destroy by the
        // new page.
        _page = kPlaybackPage;
        teardownMapView();
        buildPlaybackPage();
    } else if (_fullScreen) {
        _fullScreen = false;
        if (shell.window()) ui::show(shell.window(), ui::SW_SHOW);
        buildPlaybackPage();
    } else if (_loaded) {
        _page = kMapPage;
        hidePlaybackPage();
        buildMapPage();
    }
    if (!_videoControl.window()) createVideoControls();
    if (shell.window()) ui::updateNow(shell.window(), true);
}

// --- The events list ------------------------------------------------------------------------------

void ScreenPlayback::updateEventScrollButtons() {
    const int n = _eventsList.getCount();
    const int sel = _eventsList.getCurSel();
    if (n <= 0 || sel < 0) return;
    if (sel == 0) {
        _scrollUp.enable(true);
        _eventsList.setTopIndex(0);
    } else if (sel == n - 1) {
        _scrollDown.enable(true);
        if (n >= kPageRows) _eventsList.setTopIndex(n - kPageRows);
    } else {
        if (sel != _eventsList.getTopIndex() + 1) _eventsList.setTopIndex(sel - 1);
        _scrollUp.enable(false);
        _scrollDown.enable(false);
    }
}

// Selects the event that belongs to the playback time and expects _events in rising order of time.
// Going forward, an event is taken from 16 seconds before its time: with events at 10, 100 and
// 200, time 90 picks the second, since 84 has passed but 184 has not. Going back, an event is held
// until 16 seconds before... its time plus 16 is no longer above the clock.
void ScreenPlayback::syncEventList(double time) {
    if (_events.empty()) return;
    const int n = int(_events.size());
    // Stands when no event meets the test, as when forward playback has passed the last one.
    int target = n - 1;
    for (int i = 0; i < n; ++i) {
        const double t = _events[size_t(i)].time;
        if (_forward ? t - 16.0 > time : t + 16.0 > time) {
            // Going forward before the first event is due, this gives -1, which is no row.
            target = _forward ? i - 1 : i;
            break;
        }
    }
    // The selection is touched only when the event changes, which spares the list a repaint on
    // each pass.
    if (target == _lastShownEvent || !_eventsList.window()) return;
    // onListSelect seeks when the selection changes. With the notify window removed, following the
    // playback cannot throw the recording back to the time of the event.
    const ui::Handle notify = _eventsList.setNotifyWnd(nullptr);
    _eventsList.setCurSel(target);
    _eventsList.setRedraw(false);
    updateEventScrollButtons();
    _eventsList.setRedraw(true);
    _eventsList.setNotifyWnd(notify);
    _lastShownEvent = _eventsList.getCurSel();
}

// --- Recordings -------------------------------------------------------------------------------------

void ScreenPlayback::sayNotPlayable(const std::string& path, const std::string& reason) {
    const std::string text = "the recording \"" + path + "\" cannot be played: " + reason;
    playerNotice(text);
    std::string sentence = text + ".";
    sentence[0] = 'T';
    shellServices().showBoxWithDetail(kNotPlayableBox, ui::MB_OK, 1, sentence);
}

// True means only that loading has begun: _loaded and the controls are left to onMissionReady. The
// caller closes any earlier recording first, as onLoad does through closeLoaded and the loop in
// update() does by stopping the recorder.
bool ScreenPlayback::loadRecording(const std::string& path) {
    ShellServices& s = shellServices();
    std::string mission;
    if (!s.openRecording(path, mission)) {
        // The screen stays as it was, its Load button ready for another file.
        sayNotPlayable(path, s.recordingProblem());
        return false;
    }
    // The panel and its buttons stay off while the mission loads, so no order can reach a
    // recording that is not ready.
    if (_videoControl.window()) ui::enable(_videoControl.window(), false);
    for (SkinButton* b : {&_loadButton, &_saveButton, &_playReverse, &_pause, &_play, &_videoRecord, &_fastReverse,
                          &_slowReverse, &_fastDirect, &_slowDirect})
        b->enable(true);
    // Kept so that the loop in update() can open the same file again.
    _currentFile = path;
    _lastShownEvent = -1;
    if (!s.selectRecordedMission(mission)) {
        // The recorded mission cannot be flown here: back to the state before the open.
        s.stopMissionRecorder();
        _reopening = false;
        resetVideoButtons();
        sayNotPlayable(path, "its mission \"" + mission + "\" cannot be flown here");
        return false;
    }
    // The reason is asked for again after each answer other than Cancel, so the load goes on as
    // soon as the terrain is there and otherwise the box returns.
    for (int reason = s.terrainMissingReason(); reason != 0; reason = s.terrainMissingReason()) {
        if (s.showBox(reason == 1 ? 65 : 66, ui::MB_OKCANCEL, 1, true) == ui::IDCANCEL) {
            s.abortMission();
            return false;
        }
    }
    return true;
}

// Returns the screen to its state with nothing loaded. _speed is left alone, so both callers set
// it to zero first; otherwise onMissionReady could take the next recording for a running one.
void ScreenPlayback::closeLoaded() {
    ShellServices& s = shellServices();
    // Cleared first, so that buildPlaybackPage below builds the page without a view or rows.
    _loaded = false;
    if (_fullScreen) {
        if (shell.window()) ui::show(shell.window(), ui::SW_SHOW);
        buildPlaybackPage();
        _fullScreen = false;
    }
    if (_page == kMapPage) {
        _page = kPlaybackPage;
        teardownMapView();
        buildPlaybackPage();
    } else {
        _viewWnd.close();
        _eventsList.setRedraw(false);
        freeRows();
        _eventsList.setRedraw(true);
        _scrollUp.enable(true);
        _scrollDown.enable(true);
    }
    s.stopMissionRecorder();
    _play.setCheck(0, true);
    _pause.enable(true);
    _playReverse.setCheck(0, true);
    _videoControl.setSpeed(0.0f, _forward);
}

bool ScreenPlayback::stopPlayback() {
    if (!_loaded) return false;
    if (_videoControl.window()) ui::enable(_videoControl.window(), false);
    _speed = 0.0f;
    closeLoaded();
    return true;
}

// Finishes what loadRecording began. It serves a fresh recording, which waits for Play, and one
// reopened by the loop, which goes on playing.
void ScreenPlayback::onMissionReady() {
    ShellServices& s = shellServices();
    _reopening = false;
    _viewWnd.create(shell.window(), _playbackWndRect);
    const ui::Rect c = _viewWnd.clientRect();
    s.setRenderScreenSize(c.width(), c.height());

    _eventsList.setRedraw(false);
    freeRows();
    _events.clear();
    int count = 0;
    // The first call passes no buffer and only asks for the count; the second fills a buffer of
    // that size. If the second fails, the list is left empty, and a count outside the buffer is
    // clamped to it.
    s.getRecordingEvents(nullptr, count);
    if (count > 0) {
        // The recorder caps its index by the bytes it holds; the screen keeps what it is given.
        _events.resize(size_t(count));
        int got = count;
        if (!s.getRecordingEvents(_events.data(), got)) got = 0;
        _events.resize(size_t(std::clamp(got, 0, count)));
        fillRows();
    }
    {
        // Selecting the first row must not reach onListSelect, which would seek.
        const ui::Handle notify = _eventsList.setNotifyWnd(nullptr);
        _eventsList.setCurSel(0);
        _eventsList.setNotifyWnd(notify);
    }
    _selectedEvent = 0;
    _lastShownEvent = _eventsList.getCurSel();
    _eventsList.setRedraw(true);
    _scrollUp.enable(true);
    _scrollDown.enable(false);

    _length = s.recordingLength();
    // A length of zero stands for no usable length. Then no slider is made, update() does not move
    // one, and the loop does not start again.
    if (!std::isfinite(_length) || _length < 0) _length = 0;
    _slider.destroy();
    if (_length != 0.0) {
        if (_slider.create(shell.window(), kSlider, BitmapCache::shared(), s.dataRoot(), layoutPath, "VideoSliderBar"))
            _slider.setNotifyWnd(shell.window());
        // Slider positions run one ahead of the time, so time 0 is position 1 and a length of 600
        // gives an upper bound of 601. The cap of 2.0e9 keeps the value inside a 32-bit int.
        _slider.setHighBound(int(std::min(_length + 1.0, 2.0e9)));
        _slider.setPos(1);
    }
    if (_videoControl.window()) ui::enable(_videoControl.window(), true);
    for (SkinButton* b : {&_loadButton, &_saveButton, &_play, &_playReverse, &_videoRecord, &_filterTab,
                          &_visitPlayer, &_fullScreenButton})
        b->enable(false);
    for (SkinButton* b : {&_pause, &_fastReverse, &_slowReverse, &_fastDirect, &_slowDirect}) b->enable(true);
    showVideoControls(true);
    // Checked already (a reopened recording), it would switch the page.
    if (!_playbackTab.isChecked()) _playbackTab.setCheck(1, true);
    // Both hold only for a reopened recording, because the loop in update() leaves _loaded and
    // _speed as they were. Playback then starts again by way of the Play button.
    if (_loaded && _speed != 0.0f) {
        _play.setCheck(1, true);
        // A button without a window cannot report its check, so the handler is called directly.
        if (!_play.window()) onButton(kPlay, skin::kChecked);
        _fastDirect.enable(false);
        _slowDirect.enable(false);
    } else {
        // A fresh recording stays at speed zero until Play is pressed.
        _loaded = true;
    }
}

// Shows a state told from outside: 0 is forward, 1 is reverse and 2 is paused. Other values change
// no button.
void ScreenPlayback::showPlayState(int state) {
    if (state == 0) _play.setCheck(1, false);
    else if (state == 1) _playReverse.setCheck(1, false);
    else if (state == 2) _pause.setCheck(1, false);
}

// The state with nothing loaded: the panel answers again, but only Load can be used.
void ScreenPlayback::resetVideoButtons() {
    _loaded = false;
    _reopening = false;
    if (_videoControl.window()) ui::enable(_videoControl.window(), true);
    _loadButton.enable(false);
    for (SkinButton* b : {&_saveButton, &_play, &_playReverse, &_pause, &_videoRecord, &_fastReverse, &_slowReverse,
                          &_fastDirect, &_slowDirect})
        b->enable(true);
}

// --- Per pass -------------------------------------------------------------------------------------

void ScreenPlayback::update() {
    ShellServices& s = shellServices();
    if (_page == kPlaybackPage) {
        if (_viewWnd.exists() || _fullScreen) _viewWnd.renderFrame(_fullScreen);
    } else {
        updateMap();
    }
    double t = 0.0;
    const bool playing = _speed != 0.0f;
    if (playing) t = s.currentSimulationTime();
    // During a drag the slider belongs to the user; moving it here would pull the thumb away.
    if (playing && !_dragging) {
        if (_length != 0.0 && std::isfinite(t)) {
            // Moved only when its whole second changes: a repaint per pass is most of the pass.
            const int pos = int(std::clamp(t + 1.0, 0.0, 2.0e9));
            if (pos != _slider.pos()) _slider.setPos(pos);
        }
        syncEventList(t);
    }
    if (selectedObject()) {
        _visit.enable(false);
        // The cockpit can be visited only from the map page, and only if the selected object
        // allows it.
        if (_page == kMapPage) _visitCockpit.enable(!canVisitSelectedCockpit());
        else _visitCockpit.enable(true);
    }
    // Starts again half a second before the end: with a length of 600, time 599.6 is enough.
    // _reopening stops the following passes from opening the file again before onMissionReady
    // clears it.
    if (_loop && _loaded && playing && !_reopening && _length != 0.0 && t + 0.5 > _length) {
        _viewWnd.close();
        s.stopMissionRecorder();
        _reopening = true;
        loadRecording(_currentFile);
    }
}

// --- Controls -------------------------------------------------------------------------------------

void ScreenPlayback::fastPressed(bool fast, int code) {
    ShellServices& s = shellServices();
    SkinButton& same = fast ? fastButton() : slowButton();
    SkinButton& other = fast ? slowButton() : fastButton();
    if (code == skin::kPushed) {
        // Leaving a limit turns the opposite button on again: at 0.25 the slow button was off, and
        // a push on fast frees it. The test uses the speed before the change.
        if (fast ? _speed - 0.1f < 0.25f : _speed + 0.1f > 4.0f) other.enable(false);
        _speed = fast ? _speed * 2.0f : _speed * 0.5f;
    } else if (code == skin::kReleased) {
        if (fast ? _speed + 0.1f > 4.0f : _speed - 0.1f < 0.25f) {
            _speed = fast ? 4.0f : 0.25f;
            same.enable(true);
        } else {
            // Away from the limits the push has already sent the new speed, so the release has
            // nothing to do.
            return;
        }
    } else {
        return;
    }
    s.setPlaybackSpeed(_speed);
    _videoControl.setSpeed(_speed, _forward);
}

void ScreenPlayback::onLoad() {
    ShellServices& s = shellServices();
    ui::FileChooserParams p;
    p.filter = kFilter;
    p.defaultExtension = "rec";
    p.folder = s.programDir() + "/Resource/Recorder";
    p.flags = ui::OFN_HIDEREADONLY | ui::OFN_NOCHANGEDIR | ui::OFN_OVERWRITEPROMPT | ui::OFN_FILEMUSTEXIST;
    p.owner = s.mainWindow();
    std::string path;
    // Cancel leaves before anything is changed, so a running recording plays on.
    if (ui::chooseFile(p, path) != ui::IDOK) return;
    _speed = 0.0f;
    if (_loaded) closeLoaded();
    loadRecording(path);
}

std::string ScreenPlayback::recordFolderName(const std::string& entryName) {
    std::string n = entryName;
    // The name also goes into the records tree as a value and a section name.
    for (char& c : n)
        if (c == '\r' || c == '\n' || c == '[' || c == ']' || c == '=') c = '_';
    return safeComponent(n);
}

// The tree lists its folders under numbered keys that start at 1. If sfNum is 2 and neither entry
// matches, the count becomes 3, sf3 gets the folder, and a section with the folder's name is
// written.
void ScreenPlayback::registerRecordFolder(const std::string& tree, const std::string& folder) {
    plat::ini::View view(tree);
    int n = int(int32_t(view.getInt("Recorder", "sfNum", 0)));
    if (n > kMaxTreeFolders) {
        plat::log::warning("%s: sfNum %d is more than %d; only the first %d are read", tree.c_str(), n,
                           kMaxTreeFolders, kMaxTreeFolders);
        n = kMaxTreeFolders;
    }
    bool listed = false;
    if (n > 0) {
        for (int i = 1; i <= n && !listed; ++i) {
            char buf[257];
            view.getString("Recorder", ("sf" + std::to_string(i)).c_str(), "", buf, sizeof buf);
            // The match is exact, upper and lower case included.
            listed = folder == buf;
        }
    }
    if (listed) return;
    // A negative count is taken as zero, so the first folder becomes sf1.
    const int next = std::max(n, 0) + 1;
    const char* file = tree.c_str();
    plat::ini::writeString("Recorder", "sfNum", std::to_string(next).c_str(), file);
    plat::ini::writeString("Recorder", ("sf" + std::to_string(next)).c_str(), folder.c_str(), file);
    plat::ini::writeString(folder.c_str(), "sfNum", "0", file);
    plat::ini::writeString(folder.c_str(), "extention", "rec", file);
    plat::ini::writeString(folder.c_str(), "parent", "Recorder", file);
}

// Saves under a folder named after the selected mission. The folder is made before the chooser
// opens, so that the chooser can start in it.
void ScreenPlayback::onSave() {
    ShellServices& s = shellServices();
    std::string mission;
    s.getSelectedMissionName(mission);
    const std::string folder = recordFolderName(s.lookupMissionEntryName(mission));
    if (folder.empty()) {
        plat::log::warning("playback: the mission \"%s\" gives no folder name; not saved", mission.c_str());
        return;
    }
    const std::string dir = s.programDir() + "/Resource/Recorder/" + folder;
    plat::fs::makeDirs(dir);
    ui::FileChooserParams p;
    p.save = true;
    p.filter = kFilter;
    p.defaultExtension = "rec";
    p.initialName = "recorded.rec";
    p.folder = dir;
    // Unlike in onLoad, the file need not exist, since a save usually names a new one; an existing
    // one is asked about first.
    p.flags = ui::OFN_HIDEREADONLY | ui::OFN_NOCHANGEDIR | ui::OFN_OVERWRITEPROMPT;
    p.owner = s.mainWindow();
    std::string path;
    if (ui::chooseFile(p, path) == ui::IDOK) s.saveRecordingAs(path);
    // This runs after a cancelled choice too, as the folder was made above in either case.
    registerRecordFolder(s.dataRoot() + "/DAT/RecordsTree.ini", folder);
}

// Returns true for the ids handled here, whatever the code, and passes the rest to the map screen.
bool ScreenPlayback::onButton(int id, int code) {
    ShellServices& s = shellServices();
    switch (id) {
    case kPlaybackTab:
    case kFilterTab:
        if (code == skin::kChecked && _tabGuard) toggleView();
        return true;
    case kScrollDown:
        if (code == skin::kPushed) {
            // Leaving the top row makes scrolling up possible again, so this is tested before the
            // move; the end of the list is tested on the release.
            if (_eventsList.getTopIndex() == 0) _scrollUp.enable(false);
            _eventsList.setTopIndex(_eventsList.getTopIndex() + 1);
        } else if (code == skin::kReleased) {
            // The last top row is the count less a page: with 10 events, scrolling down stops at
            // row 7.
            if (_eventsList.getTopIndex() == _eventsList.getCount() - kPageRows) _scrollDown.enable(true);
        }
        return true;
    case kScrollUp:
        if (code == skin::kPushed) {
            if (_eventsList.getTopIndex() == _eventsList.getCount() - kPageRows) _scrollDown.enable(false);
            _eventsList.setTopIndex(_eventsList.getTopIndex() - 1);
        } else if (code == skin::kReleased) {
            if (_eventsList.getTopIndex() == 0) _scrollUp.enable(true);
        }
        return true;
    case kLoad:
        if (code == skin::kClicked) onLoad();
        return true;
    case kSave:
        if (code == skin::kClicked) onSave();
        return true;
    case kPlayReverse:
    case kPlay:
        if (code == skin::kChecked) {
            // Only a recording at speed zero starts at 1. After a pause _speed still holds the
            // earlier rate, which is kept.
            if (_speed == 0.0f) _speed = 1.0f;
            _pause.enable(false);
            _forward = id == kPlay;
            // Only the speed buttons of the chosen direction are on, and the other pair is turned
            // off.
            _fastReverse.enable(_forward), _slowReverse.enable(_forward);
            _fastDirect.enable(!_forward), _slowDirect.enable(!_forward);
            _videoControl.setSpeed(_speed, _forward);
            if (_forward) s.recorderPlayForward();
            else s.recorderPlayReverse();
        }
        return true;
    case kPause:
        if (code == skin::kChecked) {
            // The speed buttons go off during a pause and come back with Play or Play Reverse.
            // _speed is not changed.
            for (SkinButton* b : {&_fastReverse, &_slowReverse, &_fastDirect, &_slowDirect}) b->enable(true);
            s.recorderPause();
        }
        return true;
    case kVideoRecord:
        if (code == skin::kChecked) {
            s.recorderStartCameraRecording();
        } else if (code == skin::kUnchecked) {
            s.recorderStopCameraRecording();
            // The button goes off after a camera recording and is turned on again by the next
            // onMissionReady.
            _videoRecord.enable(true);
        }
        return true;
    case kFastReverse:
    case kFastDirect:
        // A press counts only when the button belongs to the current direction, because
        // fastPressed picks its buttons by _forward.
        if ((id == kFastDirect) == _forward) fastPressed(true, code);
        return true;
    case kSlowReverse:
    case kSlowDirect:
        if ((id == kSlowDirect) == _forward) fastPressed(false, code);
        return true;
    case kVisit:
    case kVisitCockpit:
    case kVisitPlayer:
        if (code == skin::kClicked) {
            // Read while the map still stands, because the teardown below comes before the visit.
            const uint32_t target = selectedObject();
            if (_page == kMapPage) {
                // The visited view is drawn only on the playback page, so a visit from the map
                // goes there first.
                _page = kPlaybackPage;
                teardownMapView();
                buildPlaybackPage();
                if (!_videoControl.window()) createVideoControls();
            }
            if (id == kVisit) s.visitEntity(target);
            else if (id == kVisitCockpit) s.visitEntityCockpit(target);
            else s.visitPlayer();
        }
        return true;
    case kFullScreen:
        if (code == skin::kClicked && _page == kPlaybackPage && !_fullScreen) {
            // Set before hidePlaybackPage, which would otherwise close the view window that full
            // screen draws through.
            _fullScreen = true;
            hidePlaybackPage();
            _fullScreenButton.enable(true);
            if (shell.window()) {
                // Measured before the window is hidden, and used as the render size for the whole
                // screen.
                const ui::Rect c = ui::getClientRect(shell.window());
                ui::show(shell.window(), ui::SW_HIDE);
                s.setRenderScreenSize(c.width(), c.height());
            }
        }
        return true;
    default: return ScreenTSD::onButton(id, code);
    }
}

// Seeks to the chosen event. Selections made by the screen itself do not arrive here, since the
// notify window is removed around them.
bool ScreenPlayback::onListSelect(int id, int code) {
    if (id != kEventsList || code != skin::kSelectionChanged) return false;
    ShellServices& s = shellServices();
    if (_speed != 0.0f) {
        _eventsList.setRedraw(false);
        updateEventScrollButtons();
        _eventsList.setRedraw(true);
    }
    const int sel = _eventsList.getCurSel();
    if (!_events.empty() && sel >= 0 && sel < int(_events.size())) {
        ui::setWaitCursor(true);
        const double t = _events[size_t(sel)].time;
        s.seekRecording(t, true);
        if (_length != 0.0 && std::isfinite(t)) _slider.setPos(int(std::clamp(t + 1.0, 0.0, 2.0e9)));
        ui::setWaitCursor(false);
        // The play buttons come on again so that playback can go on from the new place.
        _play.enable(false);
        _playReverse.enable(false);
    }
    _selectedEvent = sel;
    return false;
}

// _dragging is true from press to release, and meanwhile update() leaves the slider and the list
// alone. The seek is made once, on the release, and not during the movement.
bool ScreenPlayback::onSlider(int id, int code, int position) {
    if (id != kSlider) return false;
    ShellServices& s = shellServices();
    switch (code) {
    case skin::kTrackPressed: _dragging = true; break;
    case skin::kThumbGrabbed:
        // Grabbing the thumb pauses a running recording, so the release must start it again.
        if (_speed != 0.0f) s.recorderPause();
        _dragging = true;
        break;
    case skin::kTrackReleased:
        ui::setWaitCursor(true);
        s.seekRecording(double(position), false);
        ui::setWaitCursor(false);
        // A recording at speed zero is paused again after the seek, so it rests at the new place.
        if (_speed == 0.0f) s.recorderPause();
        _dragging = false;
        break;
    case skin::kThumbReleased:
        ui::setWaitCursor(true);
        s.seekRecording(double(position), false);
        ui::setWaitCursor(false);
        _dragging = false;
        if (_speed == 0.0f) {
            s.recorderPause();
        } else {
            // Play goes on at the rate held by the video control panel and in the direction of
            // _forward, which undoes the pause made when the thumb was grabbed.
            _speed = _videoControl.getSpeed(_forward);
            if (_forward) s.recorderPlayForward();
            else s.recorderPlayReverse();
        }
        break;
    default: break;
    }
    return false;
}
