#include "app/SimSession.h"

#include "CommTnet/NetSessionThread.h"
#include "SimUnit/SimGameEventHandler.h"
#include "SoundUnit/SpeechManager.h"
#include "app/RealTimeClock.h"
#include "camera/CameraManager.h"
#include "kernel/SimSettings.h"
#include "kernel/WorkerThread.h"
#include "multiplayer/MultiplayerGameManager.h"
#include "multiplayer/NetMessageRouter.h"
#include "platform/crt.h"
#include "platform/time.h"
#include "radio/PhraseKeywordRegistry.h"
#include "visuals/ModelRegistry.h"

namespace {
template <class T> void destroy(T*& global) {
    delete global;
    global = nullptr;
}
}  // namespace

SimSession::SimSession() { start(); }

SimSession::~SimSession() { stop(); }

bool SimSession::start() {
    if (_state == 1) return false;
    theRealTimeClock = new RealTimeClock;
    theRealTimeClock->start();
    theNetSessionThread = new NetSessionThread;
    theNetMessageRouter = new NetMessageRouter;
    theMultiplayerGameManager = new MultiplayerGameManager;
    theSpeechManager = new SpeechManager(nullptr);
    double cube = plat::crt::atof(readSimSettingString("Sound", "SearchCube", "3500"));
    thePhraseKeywordRegistry = new PhraseKeywordRegistry(cube);
    theCameraManager = new CameraManager;
    theModelRegistry = new ModelRegistry;
    theSimGameEventHandler = new SimGameEventHandler;
    theSimGameEventHandler->startSimulation();
    _state = 1;
    return true;
}

bool SimSession::stop() {
    if (_state == 0) return false;
    _state = 0;
    if (theSimGameEventHandler) {
        GameEventPayload none;
        theSimGameEventHandler->postGameEvent(127, &none);
    }
    if (theNetSessionThread) theNetSessionThread->stop();
    // The reverse of the order of creation.
    destroy(theSimGameEventHandler);
    destroy(theModelRegistry);
    destroy(theCameraManager);
    destroy(thePhraseKeywordRegistry);
    destroy(theSpeechManager);
    destroy(theMultiplayerGameManager);
    destroy(theNetMessageRouter);
    destroy(theNetSessionThread);
    destroy(theRealTimeClock);
    while (WorkerThread::runningCount() > 0) plat::time::sleepMs(1);
    SimSettings::destroy();
    return true;
}
