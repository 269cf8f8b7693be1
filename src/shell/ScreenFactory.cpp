/*
 * Maps a numeric screen id to two things that must stay in step: the banner entry from screenEntry
 * and the screen object from makeScreen. Both are plain switches, so a new screen needs a case in
 * each unless the default entry suits it. An installed override is asked before the table and may
 * decline.
 */
#include "shell/ScreenFactory.h"

#include "shell/ScreenAOW.h"
#include "shell/ScreenCampaign.h"
#include "shell/ScreenCampaignFuture.h"
#include "shell/ScreenDebrief.h"
#include "shell/ScreenDemoExit.h"
#include "shell/ScreenDemoIntro1.h"
#include "shell/ScreenDemoIntro2.h"
#include "shell/ScreenLoadOut.h"
#include "shell/ScreenMPConn.h"
#include "shell/ScreenMain.h"
#include "shell/ScreenPilotRecords.h"
#include "shell/ScreenPlayback.h"
#include "shell/ScreenPlaybackLastMission.h"
#include "shell/ScreenQme.h"
#include "shell/ScreenQmeMultiplayer.h"
#include "shell/ScreenReference.h"
#include "shell/ScreenSingle.h"
#include "shell/ScreenSpecial.h"
#include "shell/ScreenTSD.h"
#include "shell/ScreenTSDView.h"
#include "shell/ScreenTraining.h"
#include "shell/ScreenWeb.h"

ScreenEntry screenEntry(int id, bool mp, int referenceCommand) {
    ScreenEntry e;
    // The main screen, the debriefing ids and the last-mission playback have no Back button.
    e.showBack = !(id == 0 || id == 22 || id == 23 || id == 24);
    switch (id) {
    case 0: e.navigationState = 0; break;
    // Gives 25, 26 and 27 for the three training screens.
    case 1: case 2: case 3: e.navigationState = 24 + id; break;
    // From here on several screens have separate commands for multiplayer and single player:
    // screen 4 gives 6 in a session and 1 outside it.
    case 4: e.navigationState = mp ? 6 : 1; break;
    case 5: e.navigationState = mp ? 7 : 2; break;
    case 6: e.navigationState = mp ? 9 : 3; break;
    case 7: e.navigationState = mp ? 8 : 4; break;
    case 8: e.navigationState = mp ? 17 : 20; break;
    case 9: e.navigationState = mp ? 13 : 24; break;
    case 10: e.navigationState = mp ? 16 : 23; break;
    case 11: e.navigationState = mp ? 15 : 22; break;
    case 12: e.navigationState = mp ? 14 : 21; break;
    case 13: e.navigationState = 12; break;
    case 14: e.navigationState = 10; break;
    case 15: e.navigationState = mp ? 11 : 19; break;
    case 17: e.navigationState = 18; break;
    // Screen 18 has no command of its own and shows the one the caller passes in.
    case 18: e.navigationState = referenceCommand; break;
    case 25: e.navigationState = 35; break;
    case 26: case 27: e.navigationState = 5; break;
    case 28: e.navigationState = 28; break;
    // Reached by 16, 19 to 24, 29 to 31 and ids outside the table; 39 hides the banner.
    default: e.navigationState = 39; break;
    }
    // The exclusion list above would give unknown ids a Back button, so they are turned off here.
    if (id < 0 || id > 31) e.showBack = false;
    return e;
}

namespace {
// A function-local static is constructed at first use, so the override can be set during static
// initialisation.
std::function<std::unique_ptr<ScreenBase>(ShellWnd&, int)>& screenOverride() {
    static std::function<std::unique_ptr<ScreenBase>(ShellWnd&, int)> maker;
    return maker;
}
}  // namespace

// An empty function removes the override again.
void setScreenFactoryOverride(std::function<std::unique_ptr<ScreenBase>(ShellWnd&, int)> maker) {
    screenOverride() = std::move(maker);
}

std::unique_ptr<ScreenBase> makeScreen(ShellWnd& shell, int id, bool mp, const std::string& recording) {
    // A null result from the override falls through to the table, so it can replace single ids.
    if (screenOverride())
        if (auto s = screenOverride()(shell, id)) return s;
    switch (id) {
    case 0: return std::make_unique<ScreenMain>(shell);
    case 1: case 2: case 3: return std::make_unique<ScreenTraining>(shell, id);
    case 4: case 5: return std::make_unique<ScreenCampaign>(shell, id);
    case 6: case 7: return std::make_unique<ScreenCampaignFuture>(shell, id);
    case 8: case 9: case 10: case 11: case 12: return makeSingleScreen(shell, id);
    case 13: return std::make_unique<ScreenSpecial>(shell);
    case 14: return std::make_unique<ScreenAOW>(shell);
    // The only id whose class depends on mp here.
    case 15:
        if (mp) return std::make_unique<ScreenQmeMultiplayer>(shell);
        return std::make_unique<ScreenQme>(shell);
    case 17: return std::make_unique<ScreenPilotRecords>(shell);
    case 18: return std::make_unique<ScreenReference>(shell);
    case 19: return std::make_unique<ScreenTSD>(shell);
    case 20: return std::make_unique<ScreenTSDView>(shell);
    case 21: return std::make_unique<ScreenLoadOut>(shell);
    case 22: case 23: return std::make_unique<ScreenDebrief>(shell, id);
    case 24: return std::make_unique<ScreenPlaybackLastMission>(shell);
    // The only screen that receives the recording; it is ignored for the others.
    case 25: return std::make_unique<ScreenPlayback>(shell, recording);
    case 26: case 27: return std::make_unique<ScreenMPConn>(shell, id);
    case 28: return std::make_unique<ScreenWeb>(shell);
    case 29: return std::make_unique<ScreenDemoIntro1>(shell);
    case 30: return std::make_unique<ScreenDemoIntro2>(shell);
    case 31: return std::make_unique<ScreenDemoExit>(shell);
    default: return nullptr;
    }
}
