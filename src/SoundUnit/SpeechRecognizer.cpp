#include "SoundUnit/SpeechRecognizer.h"

#include "platform/dbg.h"

SpeechRecognizer* theSpeechRecognizer = nullptr;

SpeechRecognizer::SpeechRecognizer() = default;
SpeechRecognizer::~SpeechRecognizer() = default;

bool SpeechRecognizer::activate(SoundUnit* soundUnit) {
    _soundUnit = soundUnit;
    return true;
}

void SpeechRecognizer::activateMenu() {
    _menuActive = true;
    plat::dbg::debugOut("SpeechMenuManager: Activated\n");
}

void SpeechRecognizer::deactivateMenu() {
    _menuActive = false;
    plat::dbg::debugOut("SpeechMenuManager: Deactivated\n");
}
