#include "app/SimSession.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>
#include <vector>

#include "CommTnet/NetSessionThread.h"
#include "app/GameReactions.h"
#include "MCockpit/MCockpit.h"
#include "SimUnit/GameEvent.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SoundUnit.h"
#include "SoundUnit/SpeechManager.h"
#include "SoundUnit/SpeechRecognizer.h"
#include "SimUnit/RealTimeClock.h"
#include "app/RingBufferTracker.h"
#include "app/ShellFacades.h"
#include "camera/CameraManager.h"
#include "gamedb/PreferencesManager.h"
#include "gamedb/UtExceptionBase.h"
#include "kernel/SimSettings.h"
#include "kernel/WorkerThread.h"
#include "mission/MissionLoader.h"
#include "multiplayer/AircraftNetControl.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/MultiplayerSessionLink.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/crt.h"
#include "platform/dbg.h"
#include "platform/log.h"
#include "platform/time.h"
#include "radio/PhraseKeywordRegistry.h"
#include "visuals/ModelRegistry.h"

SimSession* theSimSession = nullptr;
RingBufferTracker* theRingBufferTracker = nullptr;

namespace {
// The entity builds its components through rows that each class's own object file fills. From a
// static library the linker takes an object only when something names it, and nothing but its
// row makes the aircraft's network control: a program built file by file left it out, and no
// aircraft flew (the player's stood still in the air). Named here, it comes with every session.
[[gnu::used]] const std::type_info* const aircraftNetControlLinked = &typeid(AircraftNetControl);

// The player's mappings are the voice commands; a recognised one acts as its key would, and
// the recognizer's lines go to the cockpit's message display.
void connectSpeechRecognizer() {
    SpeechRecognizer::setMappingSource([](VoiceMapping* out, int capacity) {
        std::vector<KeyMapping> list(size_t(std::max(capacity, 0)));
        int count = capacity;
        PreferencesManager::instance().getKeyMappings(list.data(), count, -1);
        count = std::min(count, capacity);
        for (int i = 0; i < count; ++i) {
            out[i].action = list[size_t(i)].actionId;
            out[i].words[0] = list[size_t(i)].firstExpression;
            out[i].words[1] = list[size_t(i)].secondExpression;
            out[i].words[2] = list[size_t(i)].thirdExpression;
        }
        return count;
    });
    SpeechRecognizer::setActionPerformer([](int action) { PreferencesManager::instance().executeAction(action); });
    SpeechRecognizer::setMessageSink([](const std::string& text) {
        if (playerCockpit) playerCockpit->displayTextMessage(text.c_str(), 0, 0, 0);
    });
}

std::vector<const char*> stopOrder;

template <class T> void destroy(T*& global, const char* name) {
    delete global;
    global = nullptr;
    stopOrder.push_back(name);
}
}  // namespace

const std::vector<const char*>& SimSession::lastStopOrder() { return stopOrder; }

SimSession::SimSession() {
    theSimSession = this;
    start();
}

SimSession::~SimSession() {
    stop();
    if (theSimSession == this) theSimSession = nullptr;
}

int SimSession::postGameEventCallback(int id, int32_t word0, int32_t word1) {
    if (id == 0) return 0;
    _posted.push_back(id);
    if (theSimGameEventHandler) {
        GameEventPayload p;
        p.word0 = word0;
        p.word1 = word1;
        theSimGameEventHandler->postGameEvent(id, &p);
    }
    return 0;
}

bool SimSession::start() {
    if (_state == 1) return false;
    theRealTimeClock = new RealTimeClock;
    theRealTimeClock->start();
    theNetSessionThread = new NetSessionThread;
    theNetMessageRouter = new NetMessageRouter;
    theMultiplayerGameManager = new MultiplayerGameManager;
    // The host's mission, or the received one, is selected as the shell selects one: only a
    // name of the mission list is taken.
    theMultiplayerGameManager->setMissionSelector([](const std::string& name) {
        try {
            return selectMission(name);
        } catch (const UtExceptionBase& e) {
            plat::log::warning("multiplayer: %s", e.message.c_str());
            return false;
        }
    });
    linkNetSession(*theNetSessionThread, *theMultiplayerGameManager, *theNetMessageRouter);
    theSpeechManager = new SpeechManager(theSoundUnit);
    theSpeechManager->load(readSimSettingString("Sound", "SoundFilesPath", "N/A"));
    const double cube = plat::crt::atof(readSimSettingString("Sound", "SearchCube", "3500"));
    thePhraseKeywordRegistry = new PhraseKeywordRegistry(cube);
    theRingBufferTracker = new RingBufferTracker;
    theCameraManager = new CameraManager;
    theModelRegistry = new ModelRegistry;
    if (readSimSettingBool("Sound", "SpeechRecognition", false)) {
        theSpeechRecognizer = new SpeechRecognizer;
        connectSpeechRecognizer();
        theSpeechRecognizer->activate(theSoundUnit);
    }
    theSimGameEventHandler = new SimGameEventHandler(new GameReactions);
    theSimGameEventHandler->startSimulation();
    _state = 1;
    return true;
}

bool SimSession::stop() {
    if (_state == 0) return false;
    _state = 0;
    postGameEventCallback(GameEvent::MissionEnd, 0, 0);
    if (theNetSessionThread) theNetSessionThread->stop();
    stopOrder.clear();
    destroy(theSimGameEventHandler, "SimGameEventHandler");
    if (theSpeechRecognizer) destroy(theSpeechRecognizer, "SpeechRecognizer");
    destroy(theRingBufferTracker, "RingBufferTracker");
    destroy(theModelRegistry, "ModelRegistry");
    destroy(theSpeechManager, "SpeechManager");
    destroy(thePhraseKeywordRegistry, "SearchCube");
    destroy(theNetSessionThread, "NetSessionThread");
    destroy(theMultiplayerGameManager, "MultiplayerGameManager");
    destroy(theNetMessageRouter, "NetMessageRouter");
    destroy(theRealTimeClock, "RealTimeClock");
    destroy(theCameraManager, "CameraManager");
    // The worker threads must end before the session does; one that does not within the
    // limit is logged and left behind rather than hanging the program's exit.
    const uint32_t start = plat::time::tickMs();
    while (WorkerThread::runningCount() > 0) {
        if (plat::time::tickMs() - start >= uint32_t(kWorkerWaitMs)) {
            plat::dbg::debugOut("SimSession::stop: " + std::to_string(WorkerThread::runningCount()) +
                                " worker threads still running; going on without them\n");
            plat::log::error("session end: %d worker threads did not end within 10 s; the session ends without them",
                             WorkerThread::runningCount());
            break;
        }
        plat::time::sleepMs(1);
    }
    SimSettings::destroy();
    return true;
}
