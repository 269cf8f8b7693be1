#pragma once
// The playback of recordings. Its controls and actions come with the screen's own work; until then it
// keeps its number and whether the shell comes back to it.
#include <string>

#include "shell/ScreenBase.h"

class ScreenPlayback : public ScreenBase {
public:
    ScreenPlayback(ShellWnd& shell, const std::string& recording = std::string());
    bool isReturnTarget() override { return true; }
    void showPlayState(int state) { playState = state; }
    void switchPage() { ++pageSwitches; }
    void closeRecording() { recording.clear(); }
    void resetVideoButtons() { ++videoResets; }
    void onMissionReady() { ++missionsReady; }
    std::string recording;
    int playState = 0, pageSwitches = 0, videoResets = 0, missionsReady = 0;
};
