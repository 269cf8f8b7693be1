#include "app/CSimApp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "CEntity/CollisionManager.h"
#include "CommTnet/NetSessionThread.h"
#include "Weapons/WeaponMotionParams.h"
#include "CockpitRender/SimWindow.h"
#include "SimEffectManager/SimEffectManager.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechRecognizer.h"
#include "app/CDirectInput.h"
#include "app/CMainWindow.h"
#include "app/ChatEditLine.h"
#include "camera/CameraManager.h"
#include "debrief/DebriefingStrings.h"
#include "kernel/CachedProfile.h"
#include "kernel/FileHelpers.h"
#include "kernel/PlayerNotice.h"
#include "kernel/SimSettings.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/fs.h"
#include "platform/ini.h"
#include "platform/sys.h"
#include "platform/time.h"
#include "platform/video/ui.h"
#include "radio/PhraseKeywordRegistry.h"
#include "shell/ShellWnd.h"

namespace ui = plat::ui;

CSimApp* theSimApp = nullptr;

namespace {

bool browserProbed = false, browserInstalled = false;

std::string readString(const char* section, const char* key, const std::string& file) {
    char buf[260];
    plat::ini::getString(section, key, "", buf, sizeof buf, file.c_str());
    return buf;
}

int readInt(const char* section, const char* key, int def, const std::string& file) {
    return int(int32_t(plat::ini::getInt(section, key, def, file.c_str())));
}

// Start-up refusals: said on the console and in the log as well, since a box may not be seen
// (headless, or before any window).
void fail(const std::string& text) {
    playerNotice(text);
    ui::messageBox(nullptr, text.c_str(), "VEXA", ui::MB_OK);
}

constexpr uint32_t kFrameReportMs = 10000;

bool mainWindowUp() {
    const CMainWindow* w = theMainWindow;
    return w && w->handle() && !w->closing();
}

// The simulation steps do nothing in a pass whose frame step did not begin (not running).
SimGameEventHandler* steppingHandler() {
    SimGameEventHandler* h = theSimGameEventHandler;
    return h && h->frameBegun() ? h : nullptr;
}

}  // namespace

std::string settingsFileProblem(const std::string& path) {
    plat::fs::FileInfo info;
    if (!plat::fs::fileInfo(path, info) || !info.exists)
        return plat::fs::isLink(path) ? "is a link to a file that does not exist" : "is missing";
    if (info.directory) return "is a folder, not a settings file";
    if (!info.regular) return "is not a regular file";
    std::string text;
    if (!plat::fs::readFile(path, text))
        return plat::sys::lastError() == plat::sys::kErrAccessDenied ? "may not be read (permission denied)" : "could not be read";
    if (text.empty()) return "is empty";
    const bool bom16 = text.size() >= 2 && ((uint8_t(text[0]) == 0xFF && uint8_t(text[1]) == 0xFE) ||
                                            (uint8_t(text[0]) == 0xFE && uint8_t(text[1]) == 0xFF));
    const size_t nul = text.find('\0');
    if (bom16 || (nul != std::string::npos && nul < 2 && text.size() >= 4 && (text[nul + 2] == '\0')))
        return "is UTF-16 text; save it as plain text (ASCII or UTF-8)";
    if (nul != std::string::npos) {
        const size_t line = size_t(std::count(text.begin(), text.begin() + long(nul), '\n')) + 1;
        return "holds NUL bytes (the first on line " + std::to_string(line) + "): it is damaged";
    }
    if (text.find('\n') == std::string::npos && text.find('\r') != std::string::npos)
        return "has its lines ended by CR alone; save it with CRLF or LF line ends";
    char value[8];
    if (plat::ini::getString("Path", "AircraftDb_Path", "", value, sizeof value, path.c_str()) == 0)
        return "holds no [Path] AircraftDb_Path: it is damaged, or not VEXA's settings file";
    return {};
}

bool isWebBrowserInstalled() {
    const int simulate = readInt("Debug", "SimulateIEInstallation", 0, appPaths().menuSettingsFile);
    if (simulate == 1) return false;
    if (simulate == 2) return true;
    if (browserProbed) return browserInstalled;
    // The browser control is the shell's own page view (HtmlViewWnd), always there: the web
    // screen shows the page inside the shell instead of handing it to a desktop opener, which a
    // machine may not have.
    browserInstalled = true;
    browserProbed = true;
    return browserInstalled;
}

CSimApp::CSimApp() {
    theSimApp = this;
    buildFrame();
}

// One pass, in order. Every service is reached through its global pointer and a missing one
// skips its step only. The simulation's frame step is the run of steps from "clock" to
// "events", in the order of SimGameEventHandler::stepFrame; drawing stops at "window" when the
// main window has gone or is minimised.
void CSimApp::buildFrame() {
    FramePass& f = _frame;
    f.add("input", [] {
        if (theDirectInput) theDirectInput->update();
        if (theSpeechRecognizer) theSpeechRecognizer->poll();
    });
    f.add("network", [] {
        if (theNetSessionThread && theNetSessionThread->isSessionActive()) theNetSessionThread->keepAlive();
        if (theNetSessionThread && theNetSessionThread->channels().inSession()) theNetSessionThread->channels().perFrame();
        if (theMainWindow) theMainWindow->pollDirectJoin();
    });
    f.add("multiplayer", [] {
        if (!theMultiplayerGameManager) return;
        theMultiplayerGameManager->update();
        if (theMultiplayerGameManager && theMultiplayerGameManager->isInSession()) theMultiplayerGameManager->flushOutgoing();
    });
    f.add("mission load", [] {
        if (theSimGameEventHandler) theSimGameEventHandler->continueLoading();
    });
    f.add("clock", [] {
        if (theSimGameEventHandler) theSimGameEventHandler->beginFrame();
    });
    f.add("frame event", [] {
        if (SimGameEventHandler* h = steppingHandler()) h->notifyFrameListeners(h->frameTime());
    });
    f.add("collision", [] {
        if (steppingHandler() && theCollisionManager) theCollisionManager->update(steppingHandler()->frameTime());
    });
    f.add("sound cube", [] {
        if (steppingHandler() && thePhraseKeywordRegistry)
            thePhraseKeywordRegistry->updateListener(steppingHandler()->frameTime());
    });
    f.add("effects", [] {
        if (steppingHandler() && theSimEffectManager) theSimEffectManager->update(steppingHandler()->frameTime());
    });
    // Once per pass: with the frame step, and in render mode for the picture when none ran.
    f.add("camera", [] {
        if (SimGameEventHandler* h = steppingHandler()) h->updateCameras();
        else if (theCameraManager && theCameraManager->renderMode())
            theCameraManager->update(theSimGameEventHandler ? theSimGameEventHandler->getSimTime() : 0.0);
    });
    // The due events: motion models, brains, timers and every other scheduled piece of work.
    f.add("events", [] {
        if (SimGameEventHandler* h = steppingHandler()) h->runDueEvents();
    });
    f.add("playback", [] {
        if (theSimGameEventHandler) theSimGameEventHandler->drainRecorderQueues();
    });
    // A step above may have ended the program; minimised, nothing is drawn.
    f.add("window", [] {
        if (!mainWindowUp()) return FramePass::Sleep;
        return ui::isIconic(static_cast<ui::Handle>(theMainWindow->handle())) ? FramePass::EndPass : FramePass::Next;
    });
    f.add("shell", [] {
        if (CMainWindow* w = theMainWindow; w && w->shellWnd().exists()) w->shellWnd().update();
    });
    f.add("render", [] {
        if (CMainWindow* w = theMainWindow; w && w->simWnd().exists()) w->simWnd().render(true);
    });
    f.add("present", [] {
        if (CMainWindow* w = theMainWindow; w && w->simWnd().exists()) w->simWnd().present();
    });
    f.add("sound", nullptr);
    f.add("chat focus", [] {
        if (theChatEditLine && theChatEditLine->hasWindow()) theChatEditLine->keepFocus();
    });
}

void CSimApp::reportFrame() {
    if (!_frameReportMs) return;
    const uint32_t now = plat::time::tickMs();
    if (_frameReportStart == 0) _frameReportStart = now ? now : 1;
    if (now - _frameReportStart < _frameReportMs) return;
    const std::string report = _frame.report();
    std::fputs(report.c_str(), stdout);
    plat::log::write(plat::log::Level::Info, report);
    _frame.resetTimes();
    _frameReportStart = now ? now : 1;
}

CSimApp::~CSimApp() {
    if (_haveMutex) plat::sys::releaseSingleInstance();
    _haveMutex = false;
    if (theSimApp == this) theSimApp = nullptr;
}

bool CSimApp::InitInstance() {
    AppVolumes& vol = appVolumes();
    vol.read = false;
    std::string lockProblem;
    if (!plat::sys::acquireSingleInstance("VEXARunningMutex", &lockProblem)) {
        fail(lockProblem.empty() ? std::string("You can run only one VEXA application at a time") : lockProblem);
        return false;
    }
    _haveMutex = true;

    const std::string folder = plat::sys::programDir();
    plat::sys::setWorkingDir(folder);
    AppPaths& p = appPaths();
    p.rendererSettingsFile = folder + "/tgen.ini";
    p.menuSettingsFile = folder + "/sim.ibx";
    p.dataPath = readString("MENU", "VEXADataPath", p.menuSettingsFile);
    p.actionDataPath = readString("MENU", "DataPath", p.menuSettingsFile);
    p.resourcePath = readString("Resource", "Resource", p.rendererSettingsFile);
    // Before anything is read from it or written back into it (the volumes, at the end).
    if (const std::string problem = settingsFileProblem(p.menuSettingsFile); !problem.empty()) {
        fail(p.menuSettingsFile + " " + problem + "; VEXA cannot start without its settings file");
        return false;
    }

    const int disk = readInt("Debug", "CheckDiskSpace", 100, p.menuSettingsFile);
    if (disk != 0) {
        const int32_t free = getFreeDiskSpace();
        if (free != -1 && free / 1024 < disk) {
            fail("Not enough hard disk space to run VEXA");
            return false;
        }
    }
    const int memory = readInt("Debug", "CheckMemory", 100, p.menuSettingsFile);
    if (memory != 0) {
        void* block = memory > 0 && memory < 65536 ? std::malloc(size_t(memory) << 20) : nullptr;
        if (!block) {
            fail("Not enough memory to run VEXA");
            return false;
        }
        std::free(block);
    }
    if (readInt("Debug", "UpdateIniFiles", 0, p.menuSettingsFile) != 0) CachedProfile::instance().setReloadEveryRead(true);
    if (readInt("Debug", "FrameStepTimes", 0, p.menuSettingsFile) != 0) setFrameReportMs(kFrameReportMs);

    vol.savedMixer = getMasterVolume();
    vol.master = float(readInt("MENU", "MasterVolume", int(vol.savedMixer * 100.0f), p.menuSettingsFile)) * 0.01f;
    vol.background = float(readInt("MENU", "BackgroundVolume", 75, p.menuSettingsFile)) * 0.01f;
    vol.menuSfx = float(readInt("MENU", "MenuSfxVolume", 75, p.menuSettingsFile)) * 0.01f;
    setMasterVolume(vol.master);
    vol.read = true;

    loadTextTables();
    // The start-up report reads the weapons' flight parameters first; an application started
    // without it (a test, an embedding) must not fly its missiles without thrust.
    if (WeaponMotionParams::loadCount() == 0) WeaponMotionParams::load();

    if (theMainWindow) {
        plat::dbg::debugOut("VEXA window found\n");
        if (theMainWindow->handle()) ui::setActiveWindow(static_cast<ui::Handle>(theMainWindow->handle()));
        return false;
    }
    // The debriefing's texts are read once, before any window could show them.
    DebriefingStrings::load();
    auto* window = new CMainWindow;
    window->startServices();
    window->create();
    if (!window->handle()) {
        delete window;
        plat::log::error("start-up: the main window could not be opened; the program ends");
        return false;
    }
    ui::show(static_cast<ui::Handle>(window->handle()), ui::SW_SHOW);
    return true;
}

int CSimApp::ExitInstance() {
    // The main window's end: its services and the session go with it.
    delete theMainWindow;
    AppVolumes& vol = appVolumes();
    if (vol.read) {
        const std::string& file = appPaths().menuSettingsFile;
        auto put = [&](const char* key, float v) {
            plat::ini::writeString("MENU", key, std::to_string(int(std::lround(v * 100.0f))).c_str(), file.c_str());
        };
        put("MasterVolume", vol.master);
        put("BackgroundVolume", vol.background);
        put("MenuSfxVolume", vol.menuSfx);
        setMasterVolume(vol.savedMixer);
    }
    return _exitCode;
}

bool CSimApp::OnIdle(int) {
    if (!mainWindowUp()) return false;
    const bool more = _frame.run();
    reportFrame();
    return more;
}

int CSimApp::run() {
    if (InitInstance()) _exitCode = ui::run([this](int count) { return OnIdle(count); });
    else _exitCode = _exitCode ? _exitCode : 1;
    const int rc = ExitInstance();
    return rc;
}
