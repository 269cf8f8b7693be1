#pragma once
// Lets the radio phrases start some seconds into a mission.
#include "SimUnit/SimEvent.h"

class PhraseActivityEvent : public SimEvent {
public:
    PhraseActivityEvent() = default;

    int execute() override;
    std::string describe() const override;
    bool rescheduleFromNow() const override;

private:
    unsigned char _flag = 1;
};
