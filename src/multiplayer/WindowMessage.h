#pragma once
// A window message for the main window (3). Its fields are read so the protocol stays whole,
// but nothing in the program delivers one: a peer's choice of message number and parameters
// must never reach a window.
#include <cstdint>

#include "SimUnit/NetMessage.h"

class WindowMessage : public NetMessage {
public:
    static constexpr int kKind = 3;
    WindowMessage() : NetMessage(kKind, 0) {}
    WindowMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam, int destination);
    void write(BitPackBuffer& buffer) const override;
    bool read(BitPackBuffer& buffer) override;
    int sizeInBits() const override { return kHeaderBits + 5 * 16; }
    uint32_t windowMessage() const { return _windowMessage; }
    uint32_t wParam() const { return _wParamLow | _wParamHigh << 16; }
    uint32_t lParam() const { return _lParamLow | _lParamHigh << 16; }

private:
    uint32_t _windowMessage = 0;
    uint32_t _wParamLow = 0, _wParamHigh = 0;
    uint32_t _lParamLow = 0, _lParamHigh = 0;
};
