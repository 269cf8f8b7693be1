/*
 * Carries a window message's number and two parameters as five 16-bit fields behind the common
 * header; write and read must keep the same field order.
 */
#include "multiplayer/WindowMessage.h"

#include "kernel/BitPackBuffer.h"

// Each parameter is split in halves: 0x12345678 gives low 0x5678 and high 0x1234. Bits above the
// 32nd are dropped.
WindowMessage::WindowMessage(uint32_t message, uintptr_t wParam, uintptr_t lParam, int destination)
    : NetMessage(kKind, destination), _windowMessage(message & 0xFFFFu), _wParamLow(uint32_t(wParam) & 0xFFFFu),
      _wParamHigh(uint32_t(wParam >> 16) & 0xFFFFu), _lParamLow(uint32_t(lParam) & 0xFFFFu),
      _lParamHigh(uint32_t(lParam >> 16) & 0xFFFFu) {}

void WindowMessage::write(BitPackBuffer& buffer) const {
    writeHeader(buffer);
    buffer.writeInt16(_windowMessage).writeInt16(_wParamLow).writeInt16(_wParamHigh);
    buffer.writeInt16(_lParamLow).writeInt16(_lParamHigh);
}

bool WindowMessage::read(BitPackBuffer& buffer) {
    if (!readHeader(buffer)) return false;
    buffer.readInt16(_windowMessage).readInt16(_wParamLow).readInt16(_wParamHigh);
    buffer.readInt16(_lParamLow).readInt16(_lParamHigh);
    return !buffer.isBad();
}
