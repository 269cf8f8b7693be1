#pragma once
// Voice commands: a recognizer over the sound unit whose voice menu the player opens and
// closes. Created only when [Sound] "SpeechRecognition" is set; without a speech engine it
// recognises nothing.
class SoundUnit;

class SpeechRecognizer {
public:
    SpeechRecognizer();
    ~SpeechRecognizer();
    SpeechRecognizer(const SpeechRecognizer&) = delete;
    SpeechRecognizer& operator=(const SpeechRecognizer&) = delete;

    bool activate(SoundUnit* soundUnit);
    void activateMenu();
    void deactivateMenu();
    bool menuActive() const { return _menuActive; }

private:
    SoundUnit* _soundUnit = nullptr;
    bool _menuActive = false;
};

extern SpeechRecognizer* theSpeechRecognizer;
