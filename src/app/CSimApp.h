#pragma once
// The program's one application object: start-up (single instance, working folder, settings
// files, data paths, start-up checks, volumes, text tables, main window), the idle main loop
// and shut-down (volumes written back).
#include <cstdint>
#include <string>

#include "app/AppValues.h"
#include "app/FramePass.h"

class CMainWindow;

class CSimApp {
public:
    CSimApp();
    ~CSimApp();
    CSimApp(const CSimApp&) = delete;
    CSimApp& operator=(const CSimApp&) = delete;

    // False ends the process.
    bool InitInstance();
    int ExitInstance();
    // One pass of the game loop; true asks to be called again at once.
    bool OnIdle(int count);
    // InitInstance, the message loop with OnIdle, ExitInstance; the process's exit code.
    int run();
    // The exit code of the message loop (the main window's quit code).
    int exitCode() const { return _exitCode; }
    // The steps of one pass and their times.
    FramePass& frame() { return _frame; }
    const FramePass& frame() const { return _frame; }
    // Every this many milliseconds the step times are written out and started again;
    // 0 (the default; [Debug] "FrameStepTimes" 1 sets 10 s) never.
    void setFrameReportMs(uint32_t ms) { _frameReportMs = ms; }

private:
    void buildFrame();
    void reportFrame();

    bool _haveMutex = false;
    int _exitCode = 0;
    FramePass _frame;
    uint32_t _frameReportMs = 0;
    uint32_t _frameReportStart = 0;
};

extern CSimApp* theSimApp;

// Why the settings file (sim.ibx) cannot be used, in the player's words ("is missing", "is a
// folder", "is UTF-16 text; …"); empty when it can. The program does not start without it.
std::string settingsFileProblem(const std::string& path);
// Reads up to count lines of at most maxChars characters each; a longer line continues in
// the next entry; missing lines stay empty. False when the file does not open.
bool readTextTable(const std::string& path, int count, size_t maxChars, std::string* entries);

// True when a web view can be shown; [Debug] "SimulateIEInstallation" 1 answers false, 2 true.
bool isWebBrowserInstalled();
